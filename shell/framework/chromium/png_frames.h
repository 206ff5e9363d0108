// Painted frames arrive as PNG images; the render handler wants BGRA pixels.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_PNG_FRAMES_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_PNG_FRAMES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quorl_authoring_tool_shell::framework::chromium {

// Decodes |png| into rows of B, G, R, A bytes, top to bottom, without padding.
bool DecodePngToBgra(const std::string& png, std::vector<uint8_t>* pixels, int* width,
                     int* height);

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_PNG_FRAMES_H_
