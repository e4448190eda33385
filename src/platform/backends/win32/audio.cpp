// The speaker: a feeder thread renders SquareTone buffers and queues them with waveOutWrite,
// woken by waveOut's buffer-done event or by a tone starting; the program's thread only stores
// the divisor. When a rendered buffer is all silence with no tone set, the fade is over and the
// feeder sleeps until the next tone.
#include "platform/backends/win32/audio.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

namespace loftan::win32 {
namespace {

constexpr WORD kChannels = 1;
constexpr WORD kBitsPerSample = 16;

struct Device {
  bool tried = false;
  HWAVEOUT out = nullptr;
  HANDLE buffer_done = nullptr;  // set by waveOut whenever a buffer has been played
  HANDLE wake = nullptr;         // set when a tone starts, or the feeder must stop
  std::atomic<bool> stopping{false};
  std::atomic<std::uint32_t> divisor{0};
  tone::SquareTone tone{kSampleRate};
  std::array<WAVEHDR, kBuffers> headers{};
  std::array<std::array<std::int16_t, kBufferSamples>, kBuffers> samples{};
  std::thread feeder;
};
Device device;

bool Queued(const WAVEHDR& header) { return (header.dwFlags & WHDR_INQUEUE) != 0; }

void Feed() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  bool streaming = false;
  std::size_t next = 0;  // buffers are queued in turn, so they play in order
  while (!device.stopping.load()) {
    if (!streaming) {
      if (device.divisor.load() == 0) {
        WaitForSingleObject(device.wake, INFINITE);
        continue;
      }
      streaming = true;
    }
    while (streaming && !Queued(device.headers[next])) {
      std::array<std::int16_t, kBufferSamples>& buffer = device.samples[next];
      device.tone.Render(buffer.data(), kBufferSamples);
      const bool silent =
          std::all_of(buffer.begin(), buffer.end(), [](std::int16_t s) { return s == 0; });
      // A tone set after this check wakes the feeder again.
      if (silent && device.divisor.load() == 0) {
        streaming = false;
        break;
      }
      waveOutWrite(device.out, &device.headers[next], sizeof(WAVEHDR));
      next = (next + 1) % kBuffers;
    }
    if (streaming) {
      const HANDLE events[] = {device.buffer_done, device.wake};
      WaitForMultipleObjects(2, events, FALSE, INFINITE);
    }
  }
}

}  // namespace

bool OpenAudio() {
  if (device.tried) return device.out != nullptr;
  device.tried = true;
  if (waveOutGetNumDevs() == 0) return false;
  device.buffer_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  device.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = kChannels;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = kBitsPerSample;
  format.nBlockAlign = kChannels * kBitsPerSample / 8;
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  if (device.buffer_done == nullptr || device.wake == nullptr ||
      waveOutOpen(&device.out, WAVE_MAPPER, &format,
                  reinterpret_cast<DWORD_PTR>(device.buffer_done), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    device.out = nullptr;
    CloseAudio();
    return false;
  }
  for (std::size_t i = 0; i < device.headers.size(); ++i) {
    WAVEHDR& header = device.headers[i];
    header.lpData = reinterpret_cast<LPSTR>(device.samples[i].data());
    header.dwBufferLength = sizeof device.samples[i];
    waveOutPrepareHeader(device.out, &header, sizeof header);
  }
  device.feeder = std::thread(Feed);
  return true;
}

void CloseAudio() {
  if (device.feeder.joinable()) {
    device.stopping.store(true);
    SetEvent(device.wake);
    device.feeder.join();
  }
  if (device.out != nullptr) {
    waveOutReset(device.out);
    for (WAVEHDR& header : device.headers) {
      waveOutUnprepareHeader(device.out, &header, sizeof header);
    }
    waveOutClose(device.out);
    device.out = nullptr;
  }
  for (HANDLE* event : {&device.buffer_done, &device.wake}) {
    if (*event != nullptr) CloseHandle(*event);
    *event = nullptr;
  }
}

void SetTone(std::uint32_t divisor) {
  device.tone.SetDivisor(divisor);
  device.divisor.store(divisor);
  if (divisor != 0 && OpenAudio()) SetEvent(device.wake);
}

}  // namespace loftan::win32
