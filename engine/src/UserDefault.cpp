// The settings file: one "name=number" line per setting.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef MessageBox
#else
#include <unistd.h>
#endif

#include "Internal.h"

namespace cocos2d {

namespace {

// An empty path keeps settings in memory only: load reads nothing and flush writes nothing.
std::string g_path;

#ifdef _WIN32
std::wstring widen(const std::string& text) {
    // The count includes the terminating null, which resize then drops. For "ab", n is 3 and the
    // result has length 2. A failed conversion yields an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? std::size_t(n) : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &w[0], n);
    w.resize(w.size() - 1);
    return w;
}
std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(widen(utf8));
}
#else
std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(utf8);
}
#endif

// Only lowercase letters, digits and underscore are allowed, so uppercase names are rejected.
bool isName(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// "name=number", the number a decimal int with an optional minus sign.
bool parseLine(const std::string& line, std::string& name, int& value) {
    // The split is at the first '='. In "a=b=1" the number part "b=1" is then rejected.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    name = line.substr(0, eq);
    const std::string number = line.substr(eq + 1);
    // 11 characters is just enough for "-2147483647".
    if (!isName(name) || number.empty() || number.size() > 11)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(number.c_str(), &end, 10);
    const bool digitFirst = number[0] >= '0' && number[0] <= '9';
    // strtol would accept leading blanks and '+', so the first character must be a digit or '-'. A
    // lone "-" fails because end does not reach the string's end. INT_MIN is outside the accepted
    // range.
    if (*end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L ||
        !(number[0] == '-' || digitFirst))
        return false;
    value = int(v);
    return true;
}

// Moves the finished new file over the old one in one step.
bool replaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    static UserDefault* store = new UserDefault();
    return store;
}

// Drops the values in memory, including unflushed changes; the next access loads from the new
// path.
void UserDefault::setFilePath(const std::string& path) {
    g_path = path;
    UserDefault* store = getInstance();
    store->_values.clear();
    store->_loaded = false;
    store->_dirty = false;
}

const std::string& UserDefault::getFilePath() {
    return g_path;
}

void UserDefault::load() {
    if (_loaded)
        return;
    // Set first, so a missing or broken file is not retried on every access.
    _loaded = true;
    if (g_path.empty())
        return;
    std::FILE* f = openFile(g_path, "rb");
    if (!f) {
        // A missing file is the normal first run; only other errors are reported.
        if (errno != ENOENT)
            detail::reportOnce("engine: cannot read the settings " + g_path + ": " + std::strerror(errno));
        return;
    }
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    // Far more than a settings file needs: anything larger is not one.
    constexpr std::size_t kMaxBytes = 64 * 1024;
    // Reading stops once the text passes the limit, and overshooting it by up to one buffer marks
    // the file broken.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxBytes)
        text.append(buffer, n);
    std::fclose(f);
    std::map<std::string, int> values;
    std::size_t start = 0;
    int lineNumber = 0;
    bool broken = text.size() > kMaxBytes;
    while (!broken && start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // This counts every line, blank ones included, so the reported number matches the file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::string name;
        int value = 0;
        // One bad line rejects the whole file, and _values stays as it was. Among duplicate names,
        // the last line wins.
        if (!parseLine(line, name, value)) {
            broken = true;
            break;
        }
        values[name] = value;
    }
    if (broken) {
        detail::reportOnce("engine: the settings " + g_path + " are not readable (line " +
                           std::to_string(lineNumber) + "); they are not used");
        return;
    }
    _values = std::move(values);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    // Any stored value other than 0 reads as true.
    return getIntegerForKey(key, defaultValue ? 1 : 0) != 0;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    load();
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    setIntegerForKey(key, value ? 1 : 0);
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    load();
    auto it = _values.find(key);
    // Writing back the same value leaves the store clean, so no flush is needed.
    if (it != _values.end() && it->second == value)
        return;
    _values[key] = value;
    _dirty = true;
}

bool UserDefault::flush() {
    // When there is nothing to write or no path is set, flush counts as a success.
    if (!_dirty || g_path.empty())
        return true;
    std::error_code error;
    // Errors are ignored here; a missing folder surfaces when the file is opened.
    std::filesystem::create_directories(fsPath(g_path).parent_path(), error);
    const std::string temporary = g_path + ".new";
    std::FILE* f = openFile(temporary, "wb");
    bool ok = f != nullptr;
    // The map writes lines in name order.
    for (const auto& kv : _values) {
        if (ok)
            ok = std::fprintf(f, "%s=%d\n", kv.first.c_str(), kv.second) > 0;
    }
    if (f) {
        ok = std::fflush(f) == 0 && ok;
#ifndef _WIN32
        // On the disk before the rename makes it the settings.
        ok = ::fsync(fileno(f)) == 0 && ok;
#endif
        ok = std::fclose(f) == 0 && ok;
    }
    ok = ok && replaceFile(temporary, g_path);
    if (!ok) {
        // errno is captured before remove can overwrite it. _dirty stays set, so a later flush
        // tries again.
        const std::string reason = std::strerror(errno);
        std::filesystem::remove(fsPath(temporary), error);
        detail::reportOnce("engine: cannot write the settings " + g_path + ": " + reason);
        return false;
    }
    _dirty = false;
    return true;
}

}  // namespace cocos2d
