// soundgen: writes the client's sound effects.
//
//   soundgen --out DIR     write every effect into DIR
//   soundgen --check DIR   check the effects in DIR (format, length, level, clean ends)
#include <sys/stat.h>

#include <string>

#include "options/OptionValues.h"
#include "soundgen.h"

int main(int argc, char** argv) {
    std::string out, check;
    cmdline::OptionTable table;
    table.add(cmdline::text("--out", "DIR", "write every effect into DIR", out));
    table.add(cmdline::text("--check", "DIR", "check the effects in DIR (format, length, level, clean ends)",
                            check));
    table.addFinalCheck(
        [&]() -> std::string { return out.empty() == check.empty() ? "give one of --out and --check" : ""; });
    int status = 0;
    if (!table.parseOrExit(argc, argv, status))
        return status;
    if (!check.empty())
        return soundgen::checkSounds(check) == 0 ? 0 : 1;
    mkdir(out.c_str(), 0755);
    bool ok = true;
    for (const soundgen::Effect& e : soundgen::effects()) {
        soundgen::Signal s = e.make();
        soundgen::finish(s, e.peak);
        ok = soundgen::writeWav(out + "/" + e.file, s) && ok;
    }
    return ok ? 0 : 1;
}
