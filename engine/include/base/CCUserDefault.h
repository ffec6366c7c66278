// The player's settings: a few named whole numbers kept in a file between runs.
#pragma once

#include <map>
#include <string>

namespace cocos2d {

// One store for the process. Values are read from the file on first use and written back by
// flush(), which replaces the file in one step (a new file beside it, renamed over it), so a crash
// or a full disk leaves either the old settings or the new ones, never half of them. A file that
// cannot be read as settings is reported once on standard error and its contents are not used.
class UserDefault {
public:
    static UserDefault* getInstance();
    // The file (a UTF-8 name; its folder is made when needed). Empty, the default: the settings
    // last for the run only. Setting it forgets the values held and reads the new file on next use.
    static void setFilePath(const std::string& path);
    static const std::string& getFilePath();

    bool getBoolForKey(const char* key, bool defaultValue = false);
    int getIntegerForKey(const char* key, int defaultValue = 0);
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    // Writes the settings when any changed since the file was read or last written. False when the
    // file could not be written (reported on standard error).
    bool flush();

private:
    UserDefault() = default;
    void load();

    std::map<std::string, int> _values;
    bool _loaded = false;
    bool _dirty = false;
};

}  // namespace cocos2d
