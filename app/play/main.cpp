#include <cstdio>

#include "engine/log/Log.h"

int main() {
    engine::Log::info("engine runtime not built yet");
    return 0;
}
