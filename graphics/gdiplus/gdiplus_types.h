/*
 * Supplies plain data with no shared state: unscoped enums on a 32-bit base, integer constants
 * grouped in namespaces, records, identifiers and a few constexpr builders. The enumerators have
 * no written numbers, so they count from zero in declaration order, and inserting or moving one
 * shifts those after it. The records own nothing they point to, since none has a destructor.
 * TGPStatusField is the one piece with behaviour: a wrapper derives through it, records the
 * outcome of its calls with RecordStatus, and its user collects the failure with GetLastStatus.
 */
#pragma once

// Values of our drawing layer: the records, enumerations and status codes that the flat functions and both
// wrapper sets take and return. Every enumeration carries the number that the Windows drawing API publishes
// for the same name, because stored settings and callers pass them as plain integers.

#include <cstdint>

namespace tidewell::gdiplus {

using ARGB = std::uint32_t;
using PARGB = ARGB*;
using PGPColor = ARGB*;
using Single = float;
using GraphicsState = std::uint32_t;
using GraphicsContainer = std::uint32_t;
using PixelFormat = std::int32_t;
using LANGID = std::uint16_t;

// Ok is 0, so a status used as a condition is true on failure. Counting on from there,
// InvalidParameter is 2, GdiplusNotInitialized 18 and PropertyNotSupported 20.
enum Status : std::int32_t {
  Ok, GenericError, InvalidParameter, OutOfMemory, ObjectBusy, InsufficientBuffer, NotImplemented, Win32Error,
  WrongState, Aborted, FileNotFound, ValueOverflow, AccessDenied, UnknownImageFormat, FontFamilyNotFound,
  FontStyleNotFound, NotTrueTypeFont, UnsupportedGdiplusVersion, GdiplusNotInitialized, PropertyNotFound,
  PropertyNotSupported
};

// Alternate is the even-odd rule and Winding the nonzero rule: an area enclosed twice in the same
// direction is a hole under the first and filled under the second.
enum FillMode : std::int32_t { FillModeAlternate, FillModeWinding };
// SourceOver blends by alpha; SourceCopy replaces the destination, its alpha included.
enum CompositingMode : std::int32_t { CompositingModeSourceOver, CompositingModeSourceCopy };
enum Unit_ : std::int32_t { UnitWorld, UnitDisplay, UnitPixel, UnitPoint, UnitInch, UnitDocument, UnitMillimeter };
using Unit = Unit_;
// The world transform leads from world to page space; the page unit and scale lead from page to
// device space.
enum CoordinateSpace : std::int32_t { CoordinateSpaceWorld, CoordinateSpacePage, CoordinateSpaceDevice };
enum WrapMode : std::int32_t { WrapModeTile, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp };
// HatchStyleTotal is a count, not a pattern: the patterns run from 0 (HatchStyleHorizontal) to 52
// (HatchStyleSolidDiamond), which makes it 53 and the exclusive upper bound for a range check.
enum HatchStyle : std::int32_t {
  HatchStyleHorizontal, HatchStyleVertical, HatchStyleForwardDiagonal, HatchStyleBackwardDiagonal, HatchStyleCross,
  HatchStyleDiagonalCross, HatchStyle05Percent, HatchStyle10Percent, HatchStyle20Percent, HatchStyle25Percent,
  HatchStyle30Percent, HatchStyle40Percent, HatchStyle50Percent, HatchStyle60Percent, HatchStyle70Percent,
  HatchStyle75Percent, HatchStyle80Percent, HatchStyle90Percent, HatchStyleLightDownwardDiagonal,
  HatchStyleLightUpwardDiagonal, HatchStyleDarkDownwardDiagonal, HatchStyleDarkUpwardDiagonal,
  HatchStyleWideDownwardDiagonal, HatchStyleWideUpwardDiagonal, HatchStyleLightVertical, HatchStyleLightHorizontal,
  HatchStyleNarrowVertical, HatchStyleNarrowHorizontal, HatchStyleDarkVertical, HatchStyleDarkHorizontal,
  HatchStyleDashedDownwardDiagonal, HatchStyleDashedUpwardDiagonal, HatchStyleDashedHorizontal,
  HatchStyleDashedVertical, HatchStyleSmallConfetti, HatchStyleLargeConfetti, HatchStyleZigZag, HatchStyleWave,
  HatchStyleDiagonalBrick, HatchStyleHorizontalBrick, HatchStyleWeave, HatchStylePlaid, HatchStyleDivot,
  HatchStyleDottedGrid, HatchStyleDottedDiamond, HatchStyleShingle, HatchStyleTrellis, HatchStyleSphere,
  HatchStyleSmallGrid, HatchStyleSmallCheckerBoard, HatchStyleLargeCheckerBoard, HatchStyleOutlinedDiamond,
  HatchStyleSolidDiamond, HatchStyleTotal
};
// DashStyleCustom stands for a dash array set on the pen itself; the others name fixed patterns.
enum DashStyle : std::int32_t {
  DashStyleSolid, DashStyleDash, DashStyleDot, DashStyleDashDot, DashStyleDashDotDot, DashStyleCustom
};
enum LineJoin : std::int32_t { LineJoinMiter, LineJoinBevel, LineJoinRound, LineJoinMiterClipped };
enum WarpMode : std::int32_t { WarpModePerspective, WarpModeBilinear };
enum LinearGradientMode : std::int32_t {
  LinearGradientModeHorizontal, LinearGradientModeVertical, LinearGradientModeForwardDiagonal,
  LinearGradientModeBackwardDiagonal
};
// The last two are mirror images: Exclude keeps the existing region minus the new one, Complement
// keeps the new region minus the existing one.
enum CombineMode : std::int32_t {
  CombineModeReplace, CombineModeIntersect, CombineModeUnion, CombineModeXor, CombineModeExclude,
  CombineModeComplement
};
enum ImageType : std::int32_t { ImageTypeUnknown, ImageTypeBitmap, ImageTypeMetafile };
enum PenAlignment : std::int32_t { PenAlignmentCenter, PenAlignmentInset };
enum BrushType : std::int32_t {
  BrushTypeSolidColor, BrushTypeHatchFill, BrushTypeTextureFill, BrushTypePathGradient, BrushTypeLinearGradient
};
// Prepend applies the new transform before the existing one, Append after it. With a translation
// by 10 in place and a scale by 2 added, x = 1 becomes 1 * 2 + 10 = 12 with Prepend and (1 + 10) *
// 2 = 22 with Append.
enum MatrixOrder : std::int32_t { MatrixOrderPrepend, MatrixOrderAppend };
enum TextRenderingHint : std::int32_t {
  TextRenderingHintSystemDefault, TextRenderingHintSingleBitPerPixelGridFit, TextRenderingHintSingleBitPerPixel,
  TextRenderingHintAntiAliasGridFit, TextRenderingHintAntiAlias, TextRenderingHintClearTypeGridFit
};
enum StringTrimming : std::int32_t {
  StringTrimmingNone, StringTrimmingCharacter, StringTrimmingWord, StringTrimmingEllipsisCharacter,
  StringTrimmingEllipsisWord, StringTrimmingEllipsisPath
};
enum StringDigitSubstitute : std::int32_t {
  StringDigitSubstituteUser, StringDigitSubstituteNone, StringDigitSubstituteNational,
  StringDigitSubstituteTraditional
};
enum HotkeyPrefix : std::int32_t { HotkeyPrefixNone, HotkeyPrefixShow, HotkeyPrefixHide };
enum StringAlignment : std::int32_t { StringAlignmentNear, StringAlignmentCenter, StringAlignmentFar };
enum FlushIntention : std::int32_t { FlushIntentionFlush, FlushIntentionSync };
// These are consecutive numbers, not bits that can be combined. ColorChannelFlagsLast is 4, one
// past the K channel.
enum ColorChannelFlags : std::int32_t {
  ColorChannelFlagsC, ColorChannelFlagsM, ColorChannelFlagsY, ColorChannelFlagsK, ColorChannelFlagsLast
};
// The low two bits count the clockwise quarter turns and 4 adds the horizontal flip, so
// Rotate90FlipX is 1 + 4 = 5. A vertical flip needs no name of its own: it equals a half turn plus
// a horizontal flip, Rotate180FlipX (6).
enum RotateFlipType : std::int32_t {
  RotateNoneFlipNone, Rotate90FlipNone, Rotate180FlipNone, Rotate270FlipNone, RotateNoneFlipX, Rotate90FlipX,
  Rotate180FlipX, Rotate270FlipX
};
enum ColorMatrixFlags : std::int32_t { ColorMatrixFlagsDefault, ColorMatrixFlagsSkipGrays, ColorMatrixFlagsAltGray };
// ColorAdjustTypeCount is 5, the number of categories before it. Any is 6 and lies beyond that
// count, so it cannot index an array that has one slot for each category.
enum ColorAdjustType : std::int32_t {
  ColorAdjustTypeDefault, ColorAdjustTypeBitmap, ColorAdjustTypeBrush, ColorAdjustTypePen, ColorAdjustTypeText,
  ColorAdjustTypeCount, ColorAdjustTypeAny
};

// Plain integer quantities, with the published values the layer understands.
namespace SmoothingMode {
inline constexpr std::int32_t Invalid = -1, Default = 0, HighSpeed = 1, HighQuality = 2, None = 3, AntiAlias = 4,
                              AntiAlias8x8 = 5;
}
// Options of the glyph-run text calls (bits).
namespace DriverStringOptions {
// Combine with a bitwise or: CmapLookup with RealizedAdvance gives 1 | 4 = 5.
inline constexpr std::int32_t CmapLookup = 1, Vertical = 2, RealizedAdvance = 4, LimitSubpixel = 8;
}
namespace PixelOffsetMode {
inline constexpr std::int32_t Invalid = -1, Default = 0, HighSpeed = 1, HighQuality = 2, None = 3, Half = 4;
}
namespace CompositingQuality {
inline constexpr std::int32_t Invalid = -1, Default = 0, HighSpeed = 1, HighQuality = 2, GammaCorrected = 3,
                              AssumeLinear = 4;
}
namespace InterpolationMode {
inline constexpr std::int32_t Invalid = -1, Default = 0, LowQuality = 1, HighQuality = 2, Bilinear = 3, Bicubic = 4,
                              NearestNeighbor = 5, HighQualityBilinear = 6, HighQualityBicubic = 7;
}
namespace LineCap {
// An anchor cap has 0x10 in its high half, so masking with 0xF0 tells it from a plain cap:
// ArrowAnchor 0x14 gives 0x10, Round 2 gives 0. Custom, 0xFF, gives 0xF0 and matches neither
// group.
inline constexpr std::int32_t Flat = 0, Square = 1, Round = 2, Triangle = 3, NoAnchor = 0x10, SquareAnchor = 0x11,
                              RoundAnchor = 0x12, DiamondAnchor = 0x13, ArrowAnchor = 0x14, Custom = 0xFF;
}
namespace DashCap {
// Flat, Round and Triangle carry the same numbers as in LineCap. The value 1, which is Square
// there, has no dash cap, hence the gap.
inline constexpr std::int32_t Flat = 0, Round = 2, Triangle = 3;
}
namespace PenType {
// Values 0 to 4 match BrushType one for one, so a brush type converts to a pen type without a
// table; renumbering either side breaks that. Unknown has no counterpart there.
inline constexpr std::int32_t SolidColor = 0, HatchFill = 1, TextureFill = 2, PathGradient = 3, LinearGradient = 4,
                              Unknown = -1;
}
namespace FontStyle {
// Styles are bits: BoldItalic is Bold | Italic = 3, and bold underlined text is 1 | 4 = 5.
inline constexpr std::int32_t Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3, Underline = 4, Strikeout = 8;
}
namespace StringFormatFlags {
// Each flag is a single bit, so a format holds their bitwise or; the unused bits between them
// leave gaps in the sequence.
inline constexpr std::int32_t DirectionRightToLeft = 0x1, DirectionVertical = 0x2, NoFitBlackBox = 0x4,
                              DisplayFormatControl = 0x20, NoFontFallback = 0x400, MeasureTrailingSpaces = 0x800,
                              NoWrap = 0x1000, LineLimit = 0x2000, NoClip = 0x4000;
}
namespace PathPointType {
// The low three bits hold the kind of point and the higher bits are flags, so mask before
// comparing. A line point that closes its figure is 0x81: 0x81 & PathTypeMask gives Line, while
// comparing 0x81 with Line directly fails. Bezier points come in threes after a start point: two
// control points and the end point.
inline constexpr std::uint8_t Start = 0, Line = 1, Bezier = 3, PathTypeMask = 0x07, DashMode = 0x10,
                              PathMarker = 0x20, CloseSubpath = 0x80;
}
// Pixel formats: bits 8-15 the depth, bit 16 indexed, bit 18 alpha, bit 19 premultiplied.
namespace PixelFormats {
// The low byte numbers the formats from 1 to 14, apart from Undefined. ARGB32 = 0x26200A shows the
// packing: (0x26200A >> 8) & 0xFF is 0x20, a depth of 32 bits, bit 18 is set for alpha and bit 19
// is clear because the colours are not premultiplied. PARGB32 = 0xE200B has the same depth with
// both bits set.
inline constexpr PixelFormat Undefined = 0, Indexed1 = 0x30101, Indexed4 = 0x30402, Indexed8 = 0x30803,
                             GrayScale16 = 0x101004, RGB555 = 0x21005, RGB565 = 0x21006, ARGB1555 = 0x61007,
                             RGB24 = 0x21808, RGB32 = 0x22009, ARGB32 = 0x26200A, PARGB32 = 0xE200B,
                             RGB48 = 0x10300C, ARGB64 = 0x34400D, PARGB64 = 0x1C400E;
}

// The two float shapes have constructors so that TGPRectF(x, y, w, h) also builds with compilers that lack
// parenthesised aggregate initialisation.
struct TGPPointF {
  Single X = 0, Y = 0;
  constexpr TGPPointF() = default;
  constexpr TGPPointF(Single x, Single y) : X(x), Y(y) {}
};
struct TGPPoint { std::int32_t X = 0, Y = 0; };
struct TGPSizeF { Single Width = 0, Height = 0; };
struct TGPRectF {
  Single X = 0, Y = 0, Width = 0, Height = 0;
  constexpr TGPRectF() = default;
  constexpr TGPRectF(Single x, Single y, Single width, Single height) : X(x), Y(y), Width(width), Height(height) {}
};
struct TGPRect { std::int32_t X = 0, Y = 0, Width = 0, Height = 0; };
// First is a zero-based position and Length a count, so {2, 3} covers characters 2, 3 and 4.
struct TCharacterRange { std::int32_t First = 0, Length = 0; };
using PGPPointF = TGPPointF*;
using PGPPoint = TGPPoint*;
using PGPRectF = TGPRectF*;
using PGPRect = TGPRect*;
using PCharacterRange = TCharacterRange*;

// The defaulted comparison checks the fields one by one, including the eight bytes of Data4. The
// field sizes add up to 16 bytes with no padding between them.
struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0, Data3 = 0;
  std::uint8_t Data4[8] = {};
  bool operator==(const GUID&) const = default;
};
using CLSID = GUID;

// A header followed by a run of Count entries, of which Entries[1] declares just the first. A
// palette needs 8 + 4 * Count bytes, so 256 colours take 1032; sizeof covers one entry, and
// copying the struct by value loses the rest.
struct ColorPalette {
  std::uint32_t Flags = 0, Count = 0;
  ARGB Entries[1] = {};
};
using PColorPalette = ColorPalette*;

namespace ImageLockMode {
// Bits to combine: a lock for reading and writing is 1 | 2 = 3.
inline constexpr std::uint32_t Read = 1, Write = 2, UserInputBuffer = 4;
}
// Row y begins Stride * y bytes from Scan0. Stride counts bytes, not pixels, and may include
// padding at the end of a row; it is signed because a bottom-up picture has rows that run towards
// lower addresses.
struct BitmapData {
  std::uint32_t Width = 0, Height = 0;
  std::int32_t Stride = 0;
  // Declared as std::int32_t because the member's name hides the PixelFormat alias inside this
  // struct; the alias is the same type.
  std::int32_t PixelFormat = 0;
  void* Scan0 = nullptr;
  std::uintptr_t Reserved = 0;
};

// Encoder parameter value types (4 = long).
inline constexpr std::uint32_t EncoderParameterValueTypeLong = 4;
// Value points to NumberOfValues items of the kind given by Type. A JPEG quality is passed with
// Guid EncoderQuality, one value, type 4 and a pointer to that number. The storage stays with the
// caller and must last as long as the parameter is in use.
struct EncoderParameter {
  GUID Guid;
  std::uint32_t NumberOfValues = 0;
  std::uint32_t Type = 0;
  void* Value = nullptr;
};
// Laid out like ColorPalette: Count parameters follow in memory and Parameter[1] declares the
// first, so a second one needs a larger allocation than sizeof gives.
struct EncoderParameters {
  std::uint32_t Count = 0;
  EncoderParameter Parameter[1];
};
using PEncoderParameters = EncoderParameters*;

// length is in bytes, not in values: type Long with length 8 holds two values, type Short with the
// same length four.
struct PropertyItem {
  std::uint32_t id = 0, length = 0;
  std::uint16_t type_ = 0;
  void* value = nullptr;
};
using PPropertyItem = PropertyItem*;
struct ColorMap { ARGB oldColor = 0, newColor = 0; };
using PColorMap = ColorMap*;
// Colours are row vectors (R, G, B, A, 1) multiplied from the left, so row 4 holds the amounts
// added: m[4][0] = 0.1 raises red by 0.1. The default is all zeros, not the identity, so the
// diagonal has to be set for a matrix that leaves colours unchanged.
struct ColorMatrix { Single m[5][5] = {}; };
using TMatrixArray = Single[6];

using ImageAbort = bool (*)(void* callbackData);

// Image formats (the raw-format identifiers) and the encoders we offer.
inline constexpr GUID ImageFormatUndefined{0xb96b3ca9, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// The format identifiers differ in the first field alone, which runs from 0xb96b3ca9 for Undefined
// to 0xb96b3cb2 for EXIF and then jumps to 0xb96b3cb5 for Icon.
inline constexpr GUID ImageFormatMemoryBMP{0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatBMP{0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatEMF{0xb96b3cac, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatWMF{0xb96b3cad, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatJPEG{0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatPNG{0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatGIF{0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatTIFF{0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatEXIF{0xb96b3cb2, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID ImageFormatIcon{0xb96b3cb5, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// Encoder CLSIDs: the published ones, the first field counting up from BMP.
inline constexpr CLSID EncoderClsidBMP{0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr CLSID EncoderClsidJPEG{0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr CLSID EncoderClsidGIF{0x557cf402, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// The first field skips from ...402 for GIF to ...405 here, so an encoder's identifier cannot be
// computed from its position in this list.
inline constexpr CLSID EncoderClsidTIFF{0x557cf405, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr CLSID EncoderClsidPNG{0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline constexpr GUID EncoderQuality{0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

// ---- image frames, properties, flags and encoder parameters ----------------------------------------------------

// Frame dimensions: frames in time (animated GIF) or pages (TIFF; any other image has one page).
inline constexpr GUID FrameDimensionTime{0x6aedbd6d, 0x3fb5, 0x418a,
                                         {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
inline constexpr GUID FrameDimensionResolution{0x84236f7b, 0x3bd3, 0x428f,
                                               {0x8d, 0xab, 0x4e, 0xa1, 0x43, 0x9c, 0xa3, 0x15}};
inline constexpr GUID FrameDimensionPage{0x7462dc86, 0x6180, 0x4c7e,
                                         {0x8e, 0xe3, 0xee, 0x73, 0x33, 0xa7, 0xa4, 0x83}};

// Encoder parameters we honour, their value types and values.
inline constexpr GUID EncoderSaveFlag{0x292266fc, 0xac40, 0x47bf, {0x8c, 0xfc, 0xa8, 0x5b, 0x89, 0xa6, 0x55, 0xde}};
inline constexpr GUID EncoderCompression{0xe09d739d, 0xccd4, 0x44ee, {0x8e, 0xba, 0x3f, 0xbf, 0x8b, 0xe4, 0xfc, 0x58}};
// Together with EncoderParameterValueTypeLong above these fill 1 to 8. Types 1 to 5 and 7 mean the
// same as in PropertyTagType; 6 and 8 are ranges, whose values are pairs.
inline constexpr std::uint32_t EncoderParameterValueTypeByte = 1, EncoderParameterValueTypeASCII = 2,
                               EncoderParameterValueTypeShort = 3, EncoderParameterValueTypeRational = 5,
                               EncoderParameterValueTypeLongRange = 6, EncoderParameterValueTypeUndefined = 7,
                               EncoderParameterValueTypeRationalRange = 8;
namespace EncoderValue {
// For a multi-page TIFF the save flag takes these in sequence: MultiFrame with the first page,
// FrameDimensionPage with each page added, Flush to finish the file.
inline constexpr std::uint32_t CompressionLZW = 2, CompressionCCITT3 = 3, CompressionCCITT4 = 4, CompressionRle = 5,
                               CompressionNone = 6, MultiFrame = 18, LastFrame = 19, Flush = 20,
                               FrameDimensionTime = 21, FrameDimensionResolution = 22, FrameDimensionPage = 23;
}

// Property items: the tags and value types we read and write.
namespace PropertyTag {
// FrameDelay counts in hundredths of a second, so 10 is a tenth of a second; a LoopCount of 0
// repeats without end.
inline constexpr std::uint32_t ImageDescription = 0x010E, Software = 0x0131, Artist = 0x013B, ImageTitle = 0x0320,
                               Copyright = 0x8298, FrameDelay = 0x5100, LoopCount = 0x5101;
}
namespace PropertyTagType {
// A Rational or SRational value is a pair of 32-bit numbers, numerator then denominator, so each
// takes 8 bytes of a property's length.
inline constexpr std::uint16_t Byte = 1, ASCII = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7, SLong = 9,
                               SRational = 10;
}

namespace ImageFlags {
// Bits that describe one image together: an RGB picture with alpha has at least 0x10 | 0x2 = 0x12.
inline constexpr std::uint32_t None = 0, Scalable = 0x1, HasAlpha = 0x2, ColorSpaceRGB = 0x10, ColorSpaceGRAY = 0x40,
                               HasRealDPI = 0x1000, HasRealPixelSize = 0x2000, ReadOnly = 0x10000;
}
namespace PaletteFlags {
inline constexpr std::uint32_t HasAlpha = 0x1, GrayScale = 0x2, Halftone = 0x4;
}

// Packs the channels as 0xAARRGGBB: (255, 16, 32, 48) gives 0xFF102030. Each byte is widened to
// ARGB before the shift, because a std::uint8_t promotes to signed int and an alpha of 128 or more
// would reach the sign bit.
inline constexpr ARGB NewGPColor(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
}
inline constexpr TGPPointF NewGPPointF(Single x, Single y) { return {x, y}; }
inline constexpr TGPRectF NewGPRectF(Single x, Single y, Single w, Single h) { return {x, y, w, h}; }

// The status field of a wrapper and its rules, shared by both wrapper sets: a failure stays recorded until
// GetLastStatus reads it (and resets it); a later success never clears it.
template <class Base>
class TGPStatusField : public Base {
 public:
  // Reading consumes the failure: after a recorded InvalidParameter the first call returns it and
  // the next returns Ok, so a caller that needs the value twice must keep it.
  Status GetLastStatus() {
    const Status s = lastResult;
    lastResult = Ok;
    return s;
  }

 protected:
  // Hands s back unchanged, so a wrapper can record and return a result in one expression. A later
  // failure replaces an earlier one: InvalidParameter followed by OutOfMemory leaves OutOfMemory.
  Status RecordStatus(Status s) {
    if (s != Ok) lastResult = s;
    return s;
  }
  Status lastResult = Ok;
};

}  // namespace tidewell::gdiplus
