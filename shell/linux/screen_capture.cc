/*
 * Captures a window by reading the screen area under it from the root window of an X connection,
 * converting those pixels to BGRX and writing them as a PNG file. Initialize opens the connection
 * and registers it with a shared error handler, so X errors on it turn into failed calls instead
 * of ending the process; Shutdown closes and unregisters it. Capture holds the instance mutex for
 * all X calls and writes the file only after releasing it. A failed X step or a failed write makes
 * TakeScreenshot log the path and return false.
 */
#include "shell/linux/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "shell/core/logging.h"
#include "shell/core/png_writer.h"

namespace quorl_authoring_tool_shell {

namespace {

// Xlib reports protocol errors through one process-wide handler whose default
// ends the process. Errors on the capture's own connections are answered by
// the failing call's result; others go to the handler that was there before.
std::mutex g_errorMutex;
// Connections opened by Initialize; OnXError swallows any error whose display is in this set.
std::set<Display*> g_ownDisplays;
XErrorHandler g_previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* event) {
  XErrorHandler previous;
  {
    std::lock_guard<std::mutex> lock(g_errorMutex);
    if (g_ownDisplays.count(display)) return 0;
    previous = g_previousHandler;
  }
  return previous ? previous(display, event) : 0;
}

void RegisterDisplay(Display* display) {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  g_ownDisplays.insert(display);
  // XSetErrorHandler returns the handler it replaced. When that is already OnXError, as with a
  // second connection, the earlier previous handler is kept so OnXError never forwards to itself.
  XErrorHandler current = XSetErrorHandler(OnXError);
  if (current != OnXError) g_previousHandler = current;
}

void UnregisterDisplay(Display* display) {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  g_ownDisplays.erase(display);
}

// Shift of a channel mask's lowest bit and the channel's width in bits.
void MaskShape(unsigned long mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  // Example: 0xf800 gives shift 11 and bits 5, and 0xff0000 gives shift 16 and bits 8; a zero mask
  // leaves both at zero.
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

uint8_t Channel(unsigned long pixel, int shift, int bits) {
  if (bits == 0) return 0;
  unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
  // Eight or more bits keep the top eight; fewer are scaled to 0-255, so a 5-bit 31 gives 255 and
  // a 16 gives 16*255/31 = 131.
  return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1ul << bits) - 1));
}

// Copies the image into dest (BGRX rows of destStride bytes) at (dx, dy).
void CopyToBgrx(XImage* image, uint8_t* dest, size_t destStride, int dx, int dy) {
  // A 32-bit little-endian image with these masks already stores each pixel as the bytes B, G, R,
  // X, so whole rows are copied. Every other layout goes pixel by pixel through XGetPixel and the
  // masks.
  const bool bgrx = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                    image->green_mask == 0xff00 && image->blue_mask == 0xff;
  int redShift, redBits, greenShift, greenBits, blueShift, blueBits;
  MaskShape(image->red_mask, &redShift, &redBits);
  MaskShape(image->green_mask, &greenShift, &greenBits);
  MaskShape(image->blue_mask, &blueShift, &blueBits);
  for (int y = 0; y < image->height; ++y) {
    // dx and dy place the clipped image inside the window-sized buffer; columns and rows outside
    // it keep what the caller put there.
    uint8_t* row = dest + static_cast<size_t>(dy + y) * destStride + static_cast<size_t>(dx) * 4;
    if (bgrx) {
      std::copy_n(reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line,
                  static_cast<size_t>(image->width) * 4, row);
      continue;
    }
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      row[x * 4] = Channel(pixel, blueShift, blueBits);
      row[x * 4 + 1] = Channel(pixel, greenShift, greenBits);
      row[x * 4 + 2] = Channel(pixel, redShift, redBits);
      row[x * 4 + 3] = 0xff;
    }
  }
}

// Writes the PNG next to path and moves it into place, so a failed write
// never leaves a broken file or destroys the one that was there.
bool WritePngFile(const std::vector<uint8_t>& pixels, int width, int height, const std::string& path) {
  static std::atomic<unsigned> counter{0};
  // The process id and a per-process counter keep concurrent temporary names apart, and keeping
  // the file beside path lets rename replace the target within one directory.
  const std::string temporary =
      path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
  // O_EXCL makes the open fail instead of writing into a file that already has this name.
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  const bool written =
      core::WritePngRows(pixels.data(), width, height, static_cast<size_t>(width) * 4, core::PixelLayout::kBgrx,
                         [file](const void* data, size_t size) { return fwrite(data, 1, size, file) == size; }) ==
      core::PngWriteStatus::kOk;
  // fclose flushes the buffered PNG data, so its failure also counts as a failed write.
  const bool closed = fclose(file) == 0;
  if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

ScreenCapture::~ScreenCapture() { Shutdown(); }

bool ScreenCapture::Initialize() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second call keeps the connection that is already open.
  if (display_) return true;
  display_ = XOpenDisplay(nullptr);
  if (!display_) return false;
  RegisterDisplay(display_);
  return true;
}

void ScreenCapture::Shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!display_) return;
  XCloseDisplay(display_);
  UnregisterDisplay(display_);
  display_ = nullptr;
}

bool ScreenCapture::TakeScreenshot(core::CaptureWindow window, const std::string& path) {
  if (window == 0 || path.empty()) return false;
  if (Capture(window, path)) return true;
  QLOG(ERROR) << "TakeScreenshot failed. File: " << path;
  return false;
}

bool ScreenCapture::Capture(core::CaptureWindow window, const std::string& path) {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!display_) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return false;
    // An unmapped (minimised or hidden) window shows nothing.
    if (attributes.map_state != IsViewable || attributes.width < 1 || attributes.height < 1) return false;
    width = attributes.width;
    height = attributes.height;

    // The window's rectangle on the screen, clipped to the screen.
    Window root = attributes.root;
    int left = 0;
    int top = 0;
    Window child;
    // The window's origin in root coordinates, because the pixels are read from the root window
    // and not from the window itself.
    if (!XTranslateCoordinates(display_, window, root, 0, 0, &left, &top, &child)) return false;
    XWindowAttributes rootAttributes;
    if (!XGetWindowAttributes(display_, root, &rootAttributes)) return false;
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    // Example: a 200-pixel-wide window at left -50 on a 1920-wide screen gives x0 0 and x1 150, so
    // 150 columns are read and placed at dx 50.
    const int x1 = std::min(left + width, rootAttributes.width);
    const int y1 = std::min(top + height, rootAttributes.height);
    if (x1 <= x0 || y1 <= y0) return false;

    // Zero-filled, so the parts of the window lying outside the screen end up black.
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    XImage* image = XGetImage(display_, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    CopyToBgrx(image, pixels.data(), static_cast<size_t>(width) * 4, x0 - left, y0 - top);
    XDestroyImage(image);
  }
  // Encoding and writing run outside the lock, so other threads can use the connection meanwhile.
  return WritePngFile(pixels, width, height, path);
}

}  // namespace quorl_authoring_tool_shell
