// JPEG through libjpeg(-turbo). Errors jump back here instead of ending the program; colour
// pictures come out as 24-bit BGR, grey ones as 8-bit with a grey palette.
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jerror.h>

#include "image/codec_libraries.h"
#include "image/codecs.h"

namespace korvane::codecs {

namespace {

// A damaged progressive file can hold thousands of scans, each costing a pass over the
// whole picture; real files have a dozen or so.
constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  bool EndedEarly;
};

extern "C" void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// Warnings are not the user's business, except the two for data that ends early: at the end of
// the file, or at a marker (a frame far larger than its scans, ended properly) - libjpeg then
// fills the rest of the picture with grey or zeros and goes on.
extern "C" void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0 &&
      (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
    reinterpret_cast<ErrorManager*>(cinfo->err)->EndedEarly = true;
}

extern "C" void OnJpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->Message, sizeof err->Message, "too many scans");
    std::longjmp(err->Jump, 1);
  }
}

struct Decoder {
  const JpegLibrary* Lib = nullptr;
  jpeg_decompress_struct Info{};
  ErrorManager Error{};
  jpeg_progress_mgr Progress{};
  ImageLimits Limits;
  Bitmap Image;
  std::vector<uint8_t> Row;
};

// Everything between setjmp and the end lives in *d, so nothing on this frame is needed
// after a jump. Returns false when libjpeg reported an error.
bool Decode(Decoder* d, std::span<const uint8_t> bytes) {
  if (setjmp(d->Error.Jump)) return false;
  jpeg_decompress_struct* info = &d->Info;
  const JpegLibrary& lib = *d->Lib;
  lib.CreateDecompress(info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  lib.mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  lib.read_header(info, TRUE);
  CheckImageSize(info->image_width, info->image_height, "JPEG", d->Limits);
  const bool grey = info->jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  if (info->progressive_mode) {
    d->Progress.progress_monitor = OnJpegProgress;
    info->progress = &d->Progress;
  }
  lib.start_decompress(info);
  const int w = static_cast<int>(info->output_width);
  const int h = static_cast<int>(info->output_height);
  d->Image = grey ? MakePaletted(w, h, GreyPalette()) : Bitmap(w, h, PixelFormat::Bits24);
  d->Row.resize(static_cast<size_t>(w) * info->output_components);
  while (info->output_scanline < info->output_height) {
    const int y = static_cast<int>(info->output_scanline);
    JSAMPROW row = cmyk ? d->Row.data() : d->Image.ScanLine(y);
    if (lib.read_scanlines(info, &row, 1) != 1) break;
    if (cmyk) {
      // Adobe writes CMYK inverted: each stored value is already 255 minus the ink.
      uint8_t* dst = d->Image.ScanLine(y);
      const bool inverted = info->saw_Adobe_marker;
      for (int x = 0; x < w; ++x) {
        unsigned c = d->Row[4 * x], m = d->Row[4 * x + 1], yl = d->Row[4 * x + 2],
                 k = d->Row[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
        dst[3 * x] = static_cast<uint8_t>((yl * k + 127) / 255);
        dst[3 * x + 1] = static_cast<uint8_t>((m * k + 127) / 255);
        dst[3 * x + 2] = static_cast<uint8_t>((c * k + 127) / 255);
      }
    }
  }
  lib.finish_decompress(info);
  return true;
}

}  // namespace

Bitmap DecodeJpeg(std::span<const uint8_t> bytes, const ImageLimits& limits) {
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
    throw ImageError("Not a JPEG file");
  Decoder d;
  d.Lib = &Jpeg();
  d.Limits = limits;
  d.Info.err = d.Lib->std_error(&d.Error.Base);
  d.Error.Base.error_exit = OnJpegError;
  d.Error.Base.emit_message = OnJpegMessage;
  // Created inside Decode, under its error handler; destroying a never-created (zeroed)
  // decompressor does nothing.
  struct Destroy {
    Decoder* D;
    ~Destroy() { D->Lib->destroy_decompress(&D->Info); }
  } destroy{&d};
  if (!Decode(&d, bytes)) throw ImageError(std::string("Damaged JPEG file: ") + d.Error.Message);
  if (d.Error.EndedEarly) throw TruncatedImageError("JPEG");
  return std::move(d.Image);
}

}  // namespace korvane::codecs
