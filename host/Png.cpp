/*
 * Encodes an image's packed RGB bytes as a PNG file through stb_image_write, whose functions are
 * compiled as static code in this source file.
 */
#include "Png.h"

#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#  pragma GCC diagnostic ignored "-Wsign-compare"
#  pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBIW_WINDOWS_UTF8  // the path is UTF-8 text, as Png.h says
#include <stb_image_write.h>
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif

namespace host {

bool writePng(const sim::Image& picture, const std::string& path) {
    // Three channels and no row padding: a picture 100 pixels wide has a stride of 300 bytes.
    return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(),
                          picture.width * 3) != 0;
}

}  // namespace host
