// PNG output on Windows through the Windows Imaging Component, which every Windows (and Wine)
// ships: Debian has no libpng for mingw, and WIC's PNG encoder writes the 16-colour picture as
// 4-bit indexed pixels with the palette. Encoded into a memory stream; the runner's outputs
// write the bytes.
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <array>
#include <cstdio>

#include "base/pixel_index.h"
#include "platform/encoders/png.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/palette.h"
#include "platform/system/com_scope_windows.h"

namespace loftan::encoders {
namespace {

using Microsoft::WRL::ComPtr;

constexpr int kColours = palette::kColours;
constexpr std::uint8_t kColourMask = palette::kIndexMask;
constexpr int kPixelsPerByte = 2;  // 4 bits a pixel, the left one in the high half
constexpr WICColor kOpaque = 0xFF000000;

using win32::ComScope;

// Returns false in every case, so a caller can report and leave in one return statement. A text
// longer than the buffer is cut short by snprintf, not written past its end.
bool Fail(const char* step, HRESULT result, std::string* error) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed (HRESULT 0x%08lX)", step,
                static_cast<unsigned long>(result));
  *error = text;
  return false;
}

// Each WIC call runs only while hr still holds success, so the first failure skips the rest of its
// group and its code is the one reported. *png is touched only at the end, once the finished file
// is in the stream.
bool Encode(const std::uint8_t* pixels, int width, int height, std::vector<std::uint8_t>* png,
            std::string* error) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory));
  if (FAILED(hr)) return Fail("the imaging component", hr, error);
  ComPtr<IStream> stream;
  // TRUE hands the memory block to the stream, which frees it on its last release.
  hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return Fail("a memory stream", hr, error);
  ComPtr<IWICBitmapEncoder> encoder;
  hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (FAILED(hr)) return Fail("the PNG encoder", hr, error);

  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  hr = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
  if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
  // SetPixelFormat takes this as a request and writes back the format it settled on, possibly
  // another one while still succeeding; hence the comparison after the error check.
  WICPixelFormatGUID format = GUID_WICPixelFormat4bppIndexed;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (FAILED(hr)) return Fail("the PNG frame", hr, error);
  if (format != GUID_WICPixelFormat4bppIndexed) {
    *error = "the PNG encoder does not write 4-bit indexed pixels";
    return false;
  }

  // WICColor carries alpha in its top byte, so kOpaque is merged into each RGB value. The palette
  // must be on the frame before its pixels are written.
  std::array<WICColor, kColours> colours{};
  for (int i = 0; i < kColours; ++i)
    colours[static_cast<std::size_t>(i)] = kOpaque | palette::Rgb(i);
  ComPtr<IWICPalette> palette;
  hr = factory->CreatePalette(&palette);
  if (SUCCEEDED(hr)) hr = palette->InitializeCustom(colours.data(), kColours);
  if (SUCCEEDED(hr)) hr = frame->SetPalette(palette.Get());
  if (FAILED(hr)) return Fail("the palette", hr, error);

  // Rows of whole bytes: an odd width leaves the last byte's low half 0.
  const auto stride = static_cast<std::size_t>((width + kPixelsPerByte - 1) / kPixelsPerByte);
  // Starts zeroed because the loop below merges pixels in with OR. A width of 5 gives a stride of
  // (5 + 1) / 2 = 3 bytes.
  std::vector<BYTE> packed(stride * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + PixelIndex(0, y, width);
    BYTE* out = packed.data() + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      // Pixels 0x0A and 0x03 side by side pack into the byte 0xA3.
      const int shift = x % kPixelsPerByte == 0 ? 4 : 0;
      out[x / kPixelsPerByte] |= static_cast<BYTE>((row[x] & kColourMask) << shift);
    }
  }
  hr = frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(stride),
                          static_cast<UINT>(packed.size()), packed.data());
  // The frame is committed before its encoder; only after both is the PNG in the stream complete.
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) return Fail("encoding the PNG", hr, error);

  // Encoding leaves the stream position past the data, so it is moved back to the start before
  // reading. STATFLAG_NONAME spares a name string that would have to be freed.
  STATSTG stat{};
  hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return Fail("reading the PNG back", hr, error);
  png->resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
  ULONG got = 0;
  hr = stream->Read(png->data(), static_cast<ULONG>(png->size()), &got);
  // A read can succeed and still deliver fewer bytes than asked, so the count is checked too.
  if (FAILED(hr) || got != png->size()) {
    return Fail("reading the PNG back", hr, error);
  }
  return true;
}

}  // namespace

bool EncodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                      std::vector<std::uint8_t>* png, std::string* error) {
  // Held here and not inside Encode, so that the interface pointers there are released before this
  // scope ends.
  const ComScope com;
  if (!com.Usable()) {
    *error = "COM cannot start";
    return false;
  }
  if (!Encode(pixels, width, height, png, error)) {
    // A failed read-back leaves *png already resized; clearing it keeps partial bytes from the
    // caller.
    png->clear();
    return false;
  }
  return true;
}

}  // namespace loftan::encoders
