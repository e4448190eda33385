// PNG files for tests through the Windows Imaging Component: decoded through its format
// converter into 32-bit BGRA whatever the file holds (the one target Wine's converter reaches
// from every format, indexed ones included), written as 24-bit BGR pixels.
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>

#include "png_codec.h"

namespace loftan::test {
namespace {

using Microsoft::WRL::ComPtr;

constexpr int kChannels = 3;
constexpr int kDecodedChannels = 4;  // blue, green, red, alpha

class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

bool Fail(const std::string& what, HRESULT result, std::string* error) {
  char code[32];
  std::snprintf(code, sizeof code, " (HRESULT 0x%08lX)", static_cast<unsigned long>(result));
  *error = what + code;
  return false;
}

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
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(hr)) {
    hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                               nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  UINT w = 0;
  UINT h = 0;
  if (SUCCEEDED(hr)) hr = converter->GetSize(&w, &h);
  if (FAILED(hr)) return Fail("cannot decode " + path, hr, error);
  const UINT stride = w * kDecodedChannels;
  std::vector<BYTE> bgra(std::size_t{stride} * h);
  hr = converter->CopyPixels(nullptr, stride, static_cast<UINT>(bgra.size()), bgra.data());
  if (FAILED(hr)) return Fail("cannot decode " + path, hr, error);
  const std::size_t pixels = std::size_t{w} * h;
  rgb->resize(pixels * kChannels);
  for (std::size_t i = 0; i < pixels; ++i) {
    (*rgb)[i * kChannels] = bgra[i * kDecodedChannels + 2];
    (*rgb)[i * kChannels + 1] = bgra[i * kDecodedChannels + 1];
    (*rgb)[i * kChannels + 2] = bgra[i * kDecodedChannels];
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool WritePngRgb(const std::string& path, int width, int height,
                 const std::vector<std::uint8_t>& rgb, std::string* error) {
  const ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (!Factory(&factory, error)) return false;
  ComPtr<IWICStream> stream;
  HRESULT hr = factory->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_WRITE);
  if (FAILED(hr)) return Fail("cannot write " + path, hr, error);
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
  if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr) && format != GUID_WICPixelFormat24bppBGR) hr = E_FAIL;
  if (FAILED(hr)) return Fail("cannot write " + path, hr, error);
  std::vector<BYTE> bgr(rgb.begin(), rgb.end());
  for (std::size_t i = 0; i + 2 < bgr.size(); i += kChannels) std::swap(bgr[i], bgr[i + 2]);
  const UINT stride = static_cast<UINT>(width) * kChannels;
  hr = frame->WritePixels(static_cast<UINT>(height), stride, static_cast<UINT>(bgr.size()),
                          bgr.data());
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) return Fail("cannot write " + path, hr, error);
  return true;
}

}  // namespace loftan::test
