#pragma once

#include <string>

namespace engine {

// The app's persistent data folder (survives restarts) and its cache folder (may be cleared by
// the platform). Set by the application's settings; tests get fresh temporary folders.
class DataFolder {
public:
    static const std::string& persistent();
    static const std::string& cache();
    // Creates the folder when missing and removes the temporaries of atomic writes that a killed
    // process left in it.
    static void setPersistent(std::string path);
    static void setCache(std::string path);
};

}  // namespace engine
