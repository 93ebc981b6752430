/*
 * Writes a frame buffer as a PNG image and a stream of samples as a WAV file. WritePng does its
 * work in one call and gives its reason in error when it fails. WavWriter is used in the order
 * Open, Append, Close: Open writes a header with zero sizes, Append counts the samples, and Close
 * goes back to fill in the sizes.
 */
#include "pc/host/capture.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace pc {

bool WritePng(const std::filesystem::path& path, const FrameBuffer& frame, std::string& error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    error = "no frame to write";
    return false;
  }
  // The file is closed by this pointer on every return path, including the one reached through
  // setjmp.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Accepts null pointers, so it serves whichever of the two allocations failed.
    png_destroy_write_struct(&png, &info);
    error = "out of memory";
    return false;
  }
  // Built before setjmp, so a jump back from libpng does not skip its construction and its memory
  // is released on return.
  std::vector<uint8_t> row(static_cast<size_t>(frame.width) * 3);
  // libpng reports errors by jumping back here with a nonzero result; the first pass gives 0 and
  // goes on.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot write " + path.string();
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    const uint32_t* src = &frame.pixels[static_cast<size_t>(y) * frame.width];
    for (int x = 0; x < frame.width; ++x) {
      // Pixels hold 0x00RRGGBB: 0x00112233 becomes the bytes 11, 22, 33.
      row[x * 3 + 0] = static_cast<uint8_t>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

namespace {
// Writes the low byte first whatever the host's byte order: 44100 in four bytes is 44 AC 00 00.
void PutLe(std::ofstream& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

bool WavWriter::Open(const std::filesystem::path& path, int rateHz) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) return false;
  rateHz_ = rateHz;
  samples_ = 0;
  // The length is given because the literal contains NULs, which stand in for the RIFF size until
  // Close.
  out_.write("RIFF\0\0\0\0WAVEfmt ", 16);
  PutLe(out_, 16, 4);           // fmt chunk size
  PutLe(out_, 1, 2);            // PCM
  PutLe(out_, 1, 2);            // mono
  PutLe(out_, static_cast<uint32_t>(rateHz), 4);
  // Bytes per second: one channel of two bytes per sample.
  PutLe(out_, static_cast<uint32_t>(rateHz) * 2, 4);
  PutLe(out_, 2, 2);            // block align
  PutLe(out_, 16, 2);           // bits per sample
  out_.write("data\0\0\0\0", 8);
  return static_cast<bool>(out_);
}

void WavWriter::Append(const int16_t* samples, size_t count) {
  if (!out_.is_open()) return;
  // Going through uint16_t keeps the sign bits out of the upper half: -1 is written as FF FF.
  for (size_t i = 0; i < count; ++i) PutLe(out_, static_cast<uint16_t>(samples[i]), 2);
  samples_ += count;
}

bool WavWriter::Close() {
  if (!out_.is_open()) return true;
  const uint64_t dataBytes = samples_ * 2;
  out_.seekp(4);
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. For 1000
  // samples, 2036 goes at offset 4 and 2000 at offset 40; sizes too large for the field are held
  // at its maximum.
  PutLe(out_, static_cast<uint32_t>(std::min<uint64_t>(36 + dataBytes, 0xFFFFFFFFu)), 4);
  out_.seekp(40);
  PutLe(out_, static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xFFFFFFFFu)), 4);
  bool ok = static_cast<bool>(out_);
  out_.close();
  return ok;
}

}  // namespace pc
