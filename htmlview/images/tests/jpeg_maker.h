/*
 * Compresses a packed RGB buffer into a JPEG held in memory, feeding libjpeg one scanline at a
 * time, and returns the finished stream as a vector.
 */
#pragma once

// JPEG pictures for the image tests and benchmark, written by libjpeg from RGB rows.

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tidewell::htmlview::test {

// `rgb` holds at least w * h * 3 bytes, rows top to bottom without padding.
inline std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int w, int h, int quality, bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(c.next_scanline) * w * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> v(out, out + size);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest allocates the buffer with malloc and jpeg_destroy_compress leaves it alone, so
  // it is freed here, after the copy.
  std::free(out);
  return v;
}

}  // namespace tidewell::htmlview::test
