/*
 * Translates the library's numeric error codes into short English texts through a single switch.
 * The results are string literals, so they live as long as the program and must be neither freed
 * nor changed by the caller. No state is involved, so threads can call it at the same time.
 */
#include "framework/base/ZrErrorCodes.h"

namespace zrerr {

const char* ErrorText(long code) {
  // The labels must be distinct constants: giving two codes the same value stops this switch from
  // compiling. Their order has no effect on the result.
  switch (code) {
    case kTileMemory: return "Tile memory unavailable";
    case kNotFound: return "Not found";
    case kNoObject: return "Object not created";
    case kNoSource: return "No source";
    case kNotReady: return "Not ready";
    case kOutOfMemory: return "Out of memory";
    case kBufferTooSmall: return "Buffer too small";
    case kNotAvailable: return "Not available";
    case kColorSpace: return "Color space not supported";
    case kBadRect: return "Bad rectangle";
    case kUnsupported: return "Not supported";
    case kBadArgument: return "Bad argument";
    case kPixelFormat: return "Pixel format not supported";
    case kFileFormat: return "File format not supported";
    case kNoEmbedded: return "No embedded image";
    case kNoFileInfo: return "File information unavailable";
    case kOpenFailed: return "File not opened";
    case kWriteFailed: return "File write failed";
    case kShortData: return "Data too short";
    case kWriteRefused: return "Write refused";
    case kTellFailed: return "File position not read";
    case kSeekFailed: return "Seek failed";
    case kNoPosition: return "Position unavailable";
    // The JPEG texts separate a damaged segment from an absent one: kBadQuantSegment reports a bad
    // quantization table, kNoQuantTable a missing one. A name with Bad need not mean damage, as
    // kBadPrecision reports a precision that is not supported.
    case kBadMarker: return "Bad JPEG marker";
    case kBadAppSegment: return "Bad JPEG application segment";
    case kBadComment: return "Bad JPEG comment";
    case kNoScan: return "No JPEG scan";
    case kBadRestartSegment: return "Bad JPEG restart interval";
    case kBadQuantSegment: return "Bad JPEG quantization table";
    case kTooManyQuantTables: return "Too many JPEG quantization tables";
    case kQuant16Bit: return "16-bit JPEG quantization table";
    case kBadHuffmanSegment: return "Bad JPEG Huffman table";
    case kTooManyHuffmanTables: return "Too many JPEG Huffman tables";
    case kBadFrameHeader: return "Bad JPEG frame header";
    case kBadPrecision: return "JPEG precision not supported";
    case kTooManyComponents: return "Too many JPEG components";
    case kBadScanHeader: return "Bad JPEG scan header";
    case kScanBeforeTables: return "JPEG scan before its tables";
    case kBadScan: return "Bad JPEG scan";
    case kUnknownComponent: return "Unknown JPEG component";
    case kNoQuantTable: return "Missing JPEG quantization table";
    case kNoHuffmanTable: return "Missing JPEG Huffman table";
    case kNoRestartMarker: return "Missing JPEG restart marker";
    case kCorruptData: return "Corrupt JPEG data";
    case kSegmentTooLong: return "Segment too long";
    // The TIFF texts likewise tell a missing directory from an empty one and from one whose data
    // is bad.
    case kNoDirectory: return "No TIFF directory";
    case kEmptyDirectory: return "Empty TIFF directory";
    case kBadDirectoryData: return "Bad TIFF directory data";
    case kBadValueCode: return "Setting outside its value table";
    case kRawDataEnded: return "Compressed raw data ended early";
    case kBadStrip: return "Bad strip data";
    case kBadType: return "Bad TIFF field type";
    case kKeyRefused: return "Key refused";
    case kNoTileGeometry: return "No tile geometry";
    case kBadDepth: return "Bit depth not supported";
    case kEntryForm: return "Bad TIFF entry form";
    case kLensFileBad: return "Bad lens file";
    case kLensFileUnreadable: return "Lens file unreadable";
    case kPipelineNotInitialised: return "Pipeline not initialised";
    case kPipelineColourEngine: return "Colour engine not available";
    case kPipelineSetup: return "Pipeline set-up failed";
    case kPipelineConnection: return "Pipeline connection failed";
    case kPipelineDust: return "Dust removal failed";
    // A code without a case still yields a valid pointer, never null, so the result can go
    // straight to string functions. A newly added code ends up here until it gets its own case.
    default: return "";
  }
}

}  // namespace zrerr
