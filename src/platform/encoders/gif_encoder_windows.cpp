// The GIF writer on Windows: each frame's pixels are compressed by the Windows Imaging
// Component's GIF encoder, and the file around them (screen, palette, loop, each frame's delay
// and place) is written here. WIC's metadata writers would place frames and set delays on
// Windows, but Wine's encoder ignores them (every frame at 0,0, no delay, no loop), so the few
// fixed bytes of those blocks are written directly and the result is the same on both.
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/common/gif_encoder.h"
#include "platform/kernel/graph.h"
#include "platform/system/com_scope_windows.h"

namespace loftan::gif {
namespace {

using Microsoft::WRL::ComPtr;

constexpr int kPaletteSize = 16;
constexpr std::uint8_t kGlobalPalette16 = 0x80 | 3 << 4 | 3;  // a 16-entry table, 4-bit colour
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kApplication = 0xFF;
constexpr std::uint8_t kDisposeDoNot = 1 << 2;  // the frame stays when the next is drawn
constexpr std::uint8_t kColourTableFlag = 0x80;
constexpr int kHeaderBytes = 13;  // "GIF89a" and the logical screen descriptor
constexpr int kImageDescriptorBytes = 9;
constexpr WICColor kOpaque = 0xFF000000;
// NETSCAPE2.0, sub-block 1: repeat count 0, for ever.
constexpr std::array<std::uint8_t, 19> kLoopForever = {
    kExtension, kApplication, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
    'E',        '2',          '.', '0', 3,   1,   0,   0,   0};

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::string Failure(const char* step, HRESULT result) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed (HRESULT 0x%08lX)", step,
                static_cast<unsigned long>(result));
  return text;
}

// Skips a run of data sub-blocks (each a length byte and that many bytes, ended by a 0 length)
// at at; false when the bytes end first.
bool SkipSubBlocks(const std::vector<std::uint8_t>& gif, std::size_t& at) {
  while (at < gif.size()) {
    const std::size_t length = gif[at++];
    if (length == 0) return true;
    at += length;
  }
  return false;
}

// The compressed pixels of the first image in a GIF file: its LZW code size byte and its data
// sub-blocks with their terminator.
bool FirstImageData(const std::vector<std::uint8_t>& gif, std::vector<std::uint8_t>* data) {
  if (gif.size() < kHeaderBytes) return false;
  std::size_t at = kHeaderBytes;
  if ((gif[10] & kColourTableFlag) != 0) at += 3u << ((gif[10] & 7) + 1);
  while (at < gif.size()) {
    const std::uint8_t block = gif[at++];
    if (block == kExtension) {
      ++at;  // the label
      if (!SkipSubBlocks(gif, at)) return false;
    } else if (block == kImage) {
      if (at + kImageDescriptorBytes > gif.size()) return false;
      const std::uint8_t flags = gif[at + kImageDescriptorBytes - 1];
      at += kImageDescriptorBytes;
      if ((flags & kColourTableFlag) != 0) at += 3u << ((flags & 7) + 1);
      const std::size_t start = at;
      ++at;  // the LZW code size
      if (!SkipSubBlocks(gif, at)) return false;
      data->assign(gif.begin() + static_cast<std::ptrdiff_t>(start),
                   gif.begin() + static_cast<std::ptrdiff_t>(at));
      return true;
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace

bool GifEncoderAvailable() { return true; }

struct GifEncoder::State {
  win32::ComScope com;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICPalette> palette;
  GifSink* sink = nullptr;          // none: bytes kept for Finish
  std::vector<std::uint8_t> bytes;  // what is not in the sink yet
  std::vector<BYTE> pixels;         // one frame's rectangle, row after row

  // Hands the bytes made so far to the sink, so they are not held; false when it took none.
  bool Flush() {
    if (sink == nullptr || bytes.empty()) return true;
    const bool taken = sink->Write(bytes);
    bytes.clear();
    return taken;
  }

  // One frame's rectangle as WIC's GIF encoder compresses it, 8-bit indexed.
  HRESULT Compress(const GifFrame& piece, std::vector<std::uint8_t>* data, std::string* error) {
    const UINT width = static_cast<UINT>(piece.width);
    const UINT height = static_cast<UINT>(piece.height);
    pixels.resize(std::size_t{width} * height);
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(&pixels[std::size_t{y} * width], piece.pixels + std::size_t{y} * piece.stride,
                  width);
    }
    ComPtr<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    ComPtr<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatGif, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
    if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
    if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppIndexed;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat8bppIndexed) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) hr = frame->SetPalette(palette.Get());
    if (SUCCEEDED(hr)) {
      hr = frame->WritePixels(height, width, static_cast<UINT>(pixels.size()), pixels.data());
    }
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (FAILED(hr)) {
      *error = Failure("the GIF encoder", hr);
      return hr;
    }
    STATSTG stat{};
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    std::vector<std::uint8_t> file(static_cast<std::size_t>(stat.cbSize.QuadPart));
    ULONG got = 0;
    if (SUCCEEDED(hr)) hr = stream->Read(file.data(), static_cast<ULONG>(file.size()), &got);
    if (FAILED(hr) || got != file.size()) {
      *error = Failure("reading the GIF frame back", FAILED(hr) ? hr : E_FAIL);
      return E_FAIL;
    }
    if (!FirstImageData(file, data)) {
      *error = "the GIF encoder wrote no image";
      return E_FAIL;
    }
    return S_OK;
  }
};

GifEncoder::GifEncoder(bool loop, int width, int height, GifSink* sink) : state_(new State) {
  state_->sink = sink;
  if (!state_->com.Usable()) {
    error_ = "COM cannot start";
    return;
  }
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&state_->factory));
  if (FAILED(hr)) {
    error_ = Failure("the imaging component", hr);
    return;
  }
  std::array<WICColor, kPaletteSize> colours{};
  for (int i = 0; i < kPaletteSize; ++i)
    colours[static_cast<std::size_t>(i)] = kOpaque | graph::PaletteRgb(i);
  hr = state_->factory->CreatePalette(&state_->palette);
  if (SUCCEEDED(hr)) hr = state_->palette->InitializeCustom(colours.data(), kPaletteSize);
  if (FAILED(hr)) {
    error_ = Failure("the palette", hr);
    return;
  }
  std::vector<std::uint8_t>& out = state_->bytes;
  const char* signature = "GIF89a";  // delays and the loop need the 89a format
  out.insert(out.end(), signature, signature + 6);
  Put16(out, static_cast<unsigned>(width));
  Put16(out, static_cast<unsigned>(height));
  out.push_back(kGlobalPalette16);
  out.push_back(0);  // background: colour 0
  out.push_back(0);  // square pixels
  for (int i = 0; i < kPaletteSize; ++i) {
    const std::uint32_t rgb = graph::PaletteRgb(i);
    out.push_back(static_cast<std::uint8_t>(rgb >> 16));
    out.push_back(static_cast<std::uint8_t>(rgb >> 8));
    out.push_back(static_cast<std::uint8_t>(rgb));
  }
  if (loop) out.insert(out.end(), kLoopForever.begin(), kLoopForever.end());
  if (!state_->Flush()) error_ = "writing the GIF's screen failed";
}

GifEncoder::~GifEncoder() {
  // The COM objects go before the scope that started COM ends.
  state_->palette.Reset();
  state_->factory.Reset();
  delete state_;
}

void GifEncoder::PutFrame(const GifFrame& frame, std::uint64_t delay_cs) {
  if (Failed()) return;
  std::vector<std::uint8_t> data;
  if (FAILED(state_->Compress(frame, &data, &error_))) return;
  std::vector<std::uint8_t>& out = state_->bytes;
  out.insert(out.end(), {kExtension, kGraphicControl, 4, kDisposeDoNot});
  Put16(out, static_cast<unsigned>(delay_cs));
  out.insert(out.end(), {0, 0});  // no transparent colour; block end
  out.push_back(kImage);
  Put16(out, static_cast<unsigned>(frame.x));
  Put16(out, static_cast<unsigned>(frame.y));
  Put16(out, static_cast<unsigned>(frame.width));
  Put16(out, static_cast<unsigned>(frame.height));
  out.push_back(0);  // the global palette, not interlaced
  out.insert(out.end(), data.begin(), data.end());
  if (!state_->Flush()) error_ = "writing a frame failed";
}

bool GifEncoder::Finish(std::vector<std::uint8_t>* gif, std::string* error) {
  if (Failed()) {
    *error = error_;
    return false;
  }
  state_->bytes.push_back(kTrailer);
  if (!state_->Flush()) {
    error_ = "ending the GIF failed";
    *error = error_;
    return false;
  }
  *gif = std::move(state_->bytes);
  state_->bytes.clear();
  return true;
}

}  // namespace loftan::gif
