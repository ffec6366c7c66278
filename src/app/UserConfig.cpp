#include "app/UserConfig.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef MessageBox
#endif

#include "cocos2d.h"

namespace {

const char kFileName[] = "strings.plist";
const char kSettingsName[] = "settings.ini";

#ifdef _WIN32
// %APPDATA% as UTF-8, read by its wide name: the narrow one is in the ANSI code page, which cannot
// spell every user's folder.
std::string appDataFolder() {
    const wchar_t* wide = _wgetenv(L"APPDATA");
    if (wide == nullptr) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], n, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(n) - 1);
    return text;
}
#endif

// The player's configuration file of this machine's environment.
std::string environmentConfigPath() {
#ifdef _WIN32
    const std::string appData = appDataFolder();
    return userConfigPath(appData.empty() ? nullptr : appData.c_str(), nullptr);
#else
    return userConfigPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
#endif
}

bool isAbsolute(const char* folder) {
#ifdef _WIN32
    return folder && folder[0] && folder[1] == ':';
#else
    return folder && folder[0] == '/';
#endif
}

}  // namespace

std::string userConfigPath(const char* xdgConfigHome, const char* home) {
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    if (isAbsolute(xdgConfigHome)) {
        return std::string(xdgConfigHome) + separator + "cardhall" + separator + kFileName;
    }
    if (isAbsolute(home)) {
        return std::string(home) + separator + ".config" + separator + "cardhall" + separator + kFileName;
    }
    return {};
}

std::string userSettingsPath() {
    std::string path = environmentConfigPath();
    if (!path.empty()) {
        path.replace(path.size() - (sizeof kFileName - 1), sizeof kFileName - 1, kSettingsName);
    }
    return path;
}

void loadUserConfig() {
    const std::string path = environmentConfigPath();
    if (path.empty()) {
        return;
    }
    // Most players have no file of their own: only a file that is there but cannot be used is
    // worth a word (the configuration service says it, once).
    if (std::FILE* f = cocos2d::openFile(path, "rb")) {
        std::fclose(f);
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return;
    }
    cocos2d::Configuration::getInstance()->loadConfigFile(path);
}
