// artgen: draws every image of the client's assets folder.
//
//   artgen --out DIR [--sans F] [--sans-bold F] [--cjk F]   draw all images into DIR, and the same
//                                                           at twice the resolution into DIR/hd
//   artgen --sheets OUTDIR --assets ASSETS                  contact sheets, a desk mock-up and the
//                                                           guide's pictures of the plays
//   artgen --check ASSETS                                   check sizes and frames of both sets
//   artgen --icons DIR [font options]                       DIR/cardhall-N.png at the icon sizes
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "artgen.h"
#include "options/OptionValues.h"

int main(int argc, char** argv) {
    std::string out, sheetsFrom, sheetsTo, check, icons;
    std::string sans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    std::string sansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
    std::string cjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    cmdline::OptionTable table;
    const cmdline::Option options[] = {
        cmdline::text("--out", "DIR", "draw every image into DIR, and at twice the resolution into DIR/hd",
                      out),
        cmdline::text("--icons", "DIR", "draw the program's icon as DIR/cardhall-N.png at the icon sizes",
                      icons),
        cmdline::text("--sheets", "DIR",
                      "compose the contact sheets, a desk mock-up and the guide's pictures\n"
                      "of the plays into DIR, from the images in the --assets folder",
                      sheetsTo),
        cmdline::text("--assets", "DIR", "the drawn images that --sheets composes", sheetsFrom),
        cmdline::text("--check", "DIR", "check the sizes and frames of the images in DIR and DIR/hd", check),
        cmdline::text("--sans", "FONT", "the Latin font (Liberation Sans)", sans),
        cmdline::text("--sans-bold", "FONT", "its bold face (Liberation Sans Bold)", sansBold),
        cmdline::text("--cjk", "FONT", "the Chinese font (WenQuanYi Micro Hei)", cjk),
    };
    for (const cmdline::Option& option : options)
        table.add(option);
    table.addFinalCheck([&]() -> std::string {
        if (out.empty() && icons.empty() && sheetsTo.empty() && check.empty())
            return "nothing to do: give --out, --icons, --sheets or --check";
        return !sheetsTo.empty() && sheetsFrom.empty() ? "--sheets needs --assets" : "";
    });
    int status = 0;
    if (!table.parseOrExit(argc, argv, status))
        return status;
    if (!check.empty()) {
        const int faults = artgen::checkImages(check) + artgen::checkImages(check + "/hd", 2, check);
        return faults == 0 ? 0 : 1;
    }

    artgen::loadFonts(sans, sansBold, cjk);
    if (!out.empty()) {
        // The same pictures for windows shown at more than the design size.
        const std::string hd = out + "/hd";
        mkdir(out.c_str(), 0755);
        mkdir(hd.c_str(), 0755);
        for (int scale : {1, 2}) {
            const std::string& dir = scale == 1 ? out : hd;
            artgen::setDrawingScale(scale);
            artgen::drawCardImages(dir);
            artgen::drawInterfaceImages(dir);
            artgen::drawTableImages(dir);
        }
        artgen::setDrawingScale(1);
        if (artgen::writeFailed())
            return 1;
    }
    if (!icons.empty()) {
        mkdir(icons.c_str(), 0755);
        // The sizes of the hicolor theme that menus and launchers ask for.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            artgen::drawIcon(size, icons + "/cardhall-" + std::to_string(size) + ".png");
        if (artgen::writeFailed())
            return 1;
    }
    if (!sheetsTo.empty()) {
        mkdir(sheetsTo.c_str(), 0755);
        if (!artgen::drawSheets(sheetsFrom, sheetsTo))
            return 1;
    }
    return 0;
}
