// PNG files for tests through the Windows Imaging Component: decoded through its format
// converter into 32-bit BGRA whatever the file holds (the one target Wine's converter reaches
// from every format, indexed ones included), written as 24-bit BGR or 4-bit indexed pixels.
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <array>
#include <cstdio>

#include "png_codec.h"
#include "platform/system/com_scope_windows.h"

namespace loftan::test {
namespace {

using Microsoft::WRL::ComPtr;

// Moves pixels between PNG files and plain byte vectors, changing channel order and packing on the
// way. Reading converts the first frame to four bytes a pixel and drops the alpha. Both writers
// share a frame: StartPng opens the file and settles size and format, the caller prepares its
// pixels, and FinishPng writes and commits them. COM has to be up before Factory is called and
// until the last interface is released. HRESULTs are carried through each chain of calls, and Fail
// turns the first bad one into the error text.
constexpr int kChannels = 3;
constexpr int kDecodedChannels = 4;  // blue, green, red, alpha
constexpr UINT kIndexedColours = 16;
constexpr WICColor kOpaque = 0xFF000000;

using win32::ComScope;

// Returns false in all cases, so a caller can report and leave in one expression, as Factory does
// after its ||.
bool Fail(const std::string& what, HRESULT result, std::string* error) {
  // The text takes 21 characters and a terminator, as an HRESULT is eight hex digits at most.
  char code[32];
  std::snprintf(code, sizeof code, " (HRESULT 0x%08lX)", static_cast<unsigned long>(result));
  *error = what + code;
  return false;
}

// The length -1 makes the API count the terminator too: "a.png" gives 6, and the final resize cuts
// it back to 5. On a failed conversion size is 0, one character is allocated and cut off again,
// and the result is empty. The bytes are read in the system's ANSI code page.
std::wstring Wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
  wide.resize(wide.size() - 1);
  return wide;
}

bool Factory(ComPtr<IWICImagingFactory>* factory, std::string* error) {
  const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(factory->GetAddressOf()));
  return SUCCEEDED(hr) || Fail("the imaging component", hr, error);
}

}  // namespace

bool ReadPngRgb(const std::string& path, int* width, int* height, std::vector<std::uint8_t>* rgb,
                std::string* error) {
  // Declared before the ComPtrs so that it is destroyed after them: interfaces must be released
  // while COM is still up. The writers keep the same order.
  const ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (!Factory(&factory, error)) return false;
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT hr = factory->CreateDecoderFromFilename(Wide(path).c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder);
  if (FAILED(hr)) return Fail("cannot read " + path, hr, error);
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  hr = decoder->GetFrame(0, &frame);
  // A step runs only if the one before succeeded, so hr still holds the first failure at the check
  // below.
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(hr)) {
    // No dithering, because golden comparisons need the exact colours. The target format is not
    // indexed, so no palette is passed.
    hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                               nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  UINT w = 0;
  UINT h = 0;
  if (SUCCEEDED(hr)) hr = converter->GetSize(&w, &h);
  if (FAILED(hr)) return Fail("cannot decode " + path, hr, error);
  const UINT stride = w * kDecodedChannels;
  std::vector<BYTE> bgra(std::size_t{stride} * h);
  // The null rectangle asks for the whole picture. Rows follow each other without padding, which
  // lets the loop below use one running pixel index.
  hr = converter->CopyPixels(nullptr, stride, static_cast<UINT>(bgra.size()), bgra.data());
  if (FAILED(hr)) return Fail("cannot decode " + path, hr, error);
  const std::size_t pixels = std::size_t{w} * h;
  rgb->resize(pixels * kChannels);
  // Swaps blue and red and skips alpha: pixel 1 takes bytes 6, 5 and 4 of bgra into bytes 3, 4 and
  // 5 of rgb.
  for (std::size_t i = 0; i < pixels; ++i) {
    (*rgb)[i * kChannels] = bgra[i * kDecodedChannels + 2];
    (*rgb)[i * kChannels + 1] = bgra[i * kDecodedChannels + 1];
    (*rgb)[i * kChannels + 2] = bgra[i * kDecodedChannels];
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

namespace {

// A PNG file's encoder and its one frame, sized and in the pixel format asked for (which the
// encoder must take as it is).
struct PngFrame {
  // Members are destroyed in reverse order: the frame goes before its encoder, and the encoder
  // before the stream it writes to.
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
};

// The call order is WIC's: the encoder needs its stream before it makes a frame, and the frame
// must be initialized before its size and format are set.
HRESULT StartPng(IWICImagingFactory* factory, const std::string& path, int width, int height,
                 const WICPixelFormatGUID& wanted, PngFrame* png) {
  HRESULT hr = factory->CreateStream(&png->stream);
  if (SUCCEEDED(hr)) hr = png->stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_WRITE);
  ComPtr<IPropertyBag2> options;
  if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &png->encoder);
  if (SUCCEEDED(hr)) hr = png->encoder->Initialize(png->stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = png->encoder->CreateNewFrame(&png->frame, &options);
  if (SUCCEEDED(hr)) hr = png->frame->Initialize(options.Get());
  if (SUCCEEDED(hr)) {
    hr = png->frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
  }
  // SetPixelFormat writes back the format it settled on, which may be only the nearest match. The
  // callers lay out their bytes for the wanted one, so any other counts as a failure.
  WICPixelFormatGUID format = wanted;
  if (SUCCEEDED(hr)) hr = png->frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr) && format != wanted) hr = E_FAIL;
  return hr;
}

// The frame is committed before the encoder; without both commits the file is not complete. The
// vector is not const because WritePixels takes a non-const pointer.
HRESULT FinishPng(PngFrame* png, int height, UINT stride, std::vector<BYTE>* pixels) {
  HRESULT hr = png->frame->WritePixels(static_cast<UINT>(height), stride,
                                       static_cast<UINT>(pixels->size()), pixels->data());
  if (SUCCEEDED(hr)) hr = png->frame->Commit();
  if (SUCCEEDED(hr)) hr = png->encoder->Commit();
  return hr;
}

}  // namespace

bool WritePngRgb(const std::string& path, int width, int height,
                 const std::vector<std::uint8_t>& rgb, std::string* error) {
  const ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (!Factory(&factory, error)) return false;
  PngFrame png;
  HRESULT hr = StartPng(factory.Get(), path, width, height, GUID_WICPixelFormat24bppBGR, &png);
  if (FAILED(hr)) return Fail("cannot write " + path, hr, error);
  // The swap is done on a copy, as the caller's pixels are const. Red, 255 0 0, is stored as 0 0
  // 255.
  std::vector<BYTE> bgr(rgb.begin(), rgb.end());
  for (std::size_t i = 0; i + 2 < bgr.size(); i += kChannels) std::swap(bgr[i], bgr[i + 2]);
  hr = FinishPng(&png, height, static_cast<UINT>(width) * kChannels, &bgr);
  if (FAILED(hr)) return Fail("cannot write " + path, hr, error);
  return true;
}

bool WritePngIndexed16(const std::string& path, int width, int height,
                       const std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>& palette_rgb, std::string* error) {
  const ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (!Factory(&factory, error)) return false;
  PngFrame png;
  // A failure here is not reported at once: the calls below are skipped and the check after
  // SetPalette catches it.
  HRESULT hr = StartPng(factory.Get(), path, width, height, GUID_WICPixelFormat4bppIndexed, &png);
  std::array<WICColor, kIndexedColours> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // WICColor is alpha, red, green, blue from the top byte down, so AA 55 00 becomes 0xFFAA5500.
    // palette_rgb must hold at least 48 bytes, which are read without a check.
    colours[i] = kOpaque | std::uint32_t{palette_rgb[i * kChannels]} << 16 |
                 std::uint32_t{palette_rgb[i * kChannels + 1]} << 8 |
                 palette_rgb[i * kChannels + 2];
  }
  ComPtr<IWICPalette> palette;
  if (SUCCEEDED(hr)) hr = factory->CreatePalette(&palette);
  if (SUCCEEDED(hr)) hr = palette->InitializeCustom(colours.data(), kIndexedColours);
  // An indexed frame needs its palette before its pixels are written, so this comes ahead of
  // FinishPng.
  if (SUCCEEDED(hr)) hr = png.frame->SetPalette(palette.Get());
  if (FAILED(hr)) return Fail("cannot write " + path, hr, error);
  // Two pixels a byte, the left one in the high half; a row of odd width ends in half a byte.
  const std::size_t stride = (static_cast<std::size_t>(width) + 1) / 2;
  // The zeroed bytes matter, as the loop only ORs bits in. A width of 5 takes 3 bytes a row, and
  // the last low half stays 0.
  std::vector<BYTE> packed(stride * static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      // Without the mask a larger index would spill into the neighbouring pixel's half.
      const BYTE index = indices[y * static_cast<std::size_t>(width) + x] & 0x0F;
      // Neighbours 0xA and 0x3 are packed as 0xA3.
      packed[y * stride + x / 2] |= static_cast<BYTE>(x % 2 == 0 ? index << 4 : index);
    }
  }
  hr = FinishPng(&png, height, static_cast<UINT>(stride), &packed);
  if (FAILED(hr)) return Fail("cannot write " + path, hr, error);
  return true;
}

}  // namespace loftan::test
