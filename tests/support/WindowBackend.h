#pragma once

#include <dlfcn.h>
#include <link.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/PlatformBackend.h"
#include "engine/window/WindowPlatform.h"

namespace test_support {

// A test app's backend as a silent window of the given size, kept here once it opened, or why
// not. Used with an X server of the test's own (XvfbDisplay):
//   WindowBackend w;
//   options.backend = w.maker(540, 960);
class WindowBackend {
public:
    std::function<std::shared_ptr<engine::PlatformBackend>()> maker(int width, int height) {
        return [this, width, height]() -> std::shared_ptr<engine::PlatformBackend> {
            engine::WindowSettings settings;
            settings.width = width;
            settings.height = height;
            settings.audio = false;
            auto opened = engine::WindowPlatform::open(settings);
            if (!opened) {
                error = opened.error();
                return nullptr;
            }
            window = *opened;
            pinLoadedLibraries();
            return window;
        };
    }

    std::shared_ptr<engine::WindowPlatform> window;
    std::string error;

private:
    // The OpenGL driver and the libraries it brought stay loaded to the end of the process, so
    // that the leak checker can name what they leave behind (tests/engine/window/lsan.supp)
    // instead of showing addresses of unloaded code.
    static void pinLoadedLibraries() {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                return 0;
            },
            nullptr);
    }
};

}  // namespace test_support
