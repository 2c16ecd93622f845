#pragma once

// Image file headers read without decoding: the pixel size of JPEG, PNG, GIF, BMP and TIFF files, the
// picture format of a byte buffer, and the signature checks that pick the decoder for a stream.
//
// Sizes are the file's full 32-bit values (a PNG can be wider than 65535 pixels), a top-down BMP's negative
// height is given as its absolute value, and TIFF directories are read in the file's own byte order with
// each field's own type.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tidewell {

// A big-endian 16-bit value; 0 past the end of the stream.
uint16_t ReadBigEndianWord(std::istream& AStream);

// Each reader starts at the stream's current position (the file's first byte) and leaves AWidth and AHeight
// 0 when the header is not what it looks for. True when a size was found.
bool GetJPEGSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight);
bool GetPNGSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight);
bool GetGIFSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight);
bool GetBMPSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight);
bool GetTIFFSize(std::istream& AStream, int32_t& AWidth, int32_t& AHeight);

// The reader chosen by the file name's extension (".JPG", ".JPEG", ".PNG", ".BMP", ".TIF", ".TIFF", ".GIF",
// any letter case); 0 x 0 for any other extension or a file that cannot be read.
bool GetImageSizeFromFileName(const std::filesystem::path& AFileName, int32_t& AWidth, int32_t& AHeight);

enum TPictureFormat : uint8_t { pfBMP, pfGIF, pfJPG, pfPNG, pfICO, pfTiff, pfMetaFile, pfNone };

// The format of stored picture bytes; pfNone for fewer than 44 bytes or nothing known.
TPictureFormat PictureFormatOf(std::string_view ABytes);

// The extension of the raster format the first four bytes of the stream show (".gif", ".bmp", ".png",
// ".tiff", ".jpg", ".psd", ".webp", ".unknown" for an icon, ".empty" for four zero bytes); empty when fewer
// than four bytes can be read or nothing matches. The position is read from 0 when AResetPosition is set,
// else from where it is; it is restored in every case.
std::string GetImageType(std::istream& AData, bool AResetPosition = true);

// The whole stream from its start (its error state cleared first), as the pictures keep their bytes.
std::string ReadWholeStream(std::istream& AStream);
// Bytes of a raster format GetImageType names.
bool IsRasterImageData(const std::string& ABytes);

// The name of the picture-format class that decodes the buffer ("TWICImage", "TBitmap", "TJPEGImage",
// "TPngImage", "TMetafile", "TGIFImage", "TIcon"); false when none does.
bool FindGraphicClass(const void* ABuffer, int64_t ABufferSize, std::string& AGraphicClass);

}  // namespace tidewell
