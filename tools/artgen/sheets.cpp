// Contact sheets, a desk mock-up and the guide's pictures of the plays,
// composed from the finished images the same way the client composes them.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "artgen.h"

namespace artgen {

namespace {

// A rectangle in pixels of one sprite-sheet file. `file` is only pointed to, so its string must
// outlive the Frame: drawImage passes its own argument's c_str(), which is valid for the one
// drawFrame call.
struct Frame {
    const char* file;
    int x, y, w, h;
};

// Images are loaded once per run and kept by file name.
class Images {
public:
    // File names given to get() are joined to this directory with "/".
    explicit Images(std::string dir) : m_dir(std::move(dir)) {}
    // Each cached entry is destroyed here, including the nullptr kept for a failed load, which
    // cairo_surface_destroy ignores.
    ~Images() {
        for (auto& entry : m_images)
            cairo_surface_destroy(entry.second);
    }
    // Returns the surface loaded earlier for this name, or loads it now. A failed load is cached
    // as nullptr, so a missing file is tried once per run and every drawing call that needs it
    // skips it.
    cairo_surface_t* get(const std::string& file) {
        auto it = m_images.find(file);
        if (it != m_images.end())
            return it->second;
        // On failure cairo returns an error surface, not null, so success is known only from the
        // status check below.
        cairo_surface_t* s = cairo_image_surface_create_from_png((m_dir + "/" + file).c_str());
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            s = nullptr;
        }
        m_images[file] = s;
        return s;
    }

private:
    std::string m_dir;
    std::map<std::string, cairo_surface_t*> m_images;
};

// The four 98x138 frames of the card sheet, at x 0, 99, 197 and 295. Any name not matched,
// including "back", yields the last frame.
Frame cardFrame(const std::string& name) {
    if (name == "front")
        return {"poker_surface.png", 0, 0, 98, 138};
    if (name == "r_joker")
        return {"poker_surface.png", 99, 0, 98, 138};
    if (name == "b_joker")
        return {"poker_surface.png", 197, 0, 98, 138};
    return {"poker_surface.png", 295, 0, 98, 138};  // back
}

// 39x39 cells: the column is the number and the row is the colour, with black at y 0 and red at y
// 39. For example, number 12 in red is the cell at (468, 39).
Frame numberFrame(int number, bool red) {
    return {"poker_num.png", 39 * number, red ? 39 : 0, 39, 39};
}

// 44x42 cells whose order differs from the suit order. Suit 0 takes column 1 (x 44) and suit 2
// takes column 0 (x 0). `suit` must be 0 to 3, because the table is indexed unchecked.
Frame suitFrame(int suit) {
    static const int column[4] = {1, 3, 0, 2};  // suit 2, 0, 3, 1 from the left
    return {"poker_flower.png", 44 * column[suit], 0, 44, 42};
}

// Draws a frame with its centre at (cx, cy) of the page (y down), scaled.
void drawFrame(cairo_t* cr, Images& images, const Frame& f, double cx, double cy, double scale) {
    // When the sheet could not be loaded, nothing is drawn and no error is raised.
    cairo_surface_t* img = images.get(f.file);
    if (!img)
        return;
    // Save and restore keep the translate, scale and source from leaking into later drawing.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    // Offsets the sheet so that the frame's centre lands on the origin. For suit column 1 (x 44, w
    // 44, h 42), the source sits at (-66, -21).
    cairo_set_source_surface(cr, img, -f.x - f.w / 2.0, -f.y - f.h / 2.0);
    // Plain bilinear sampling, as the engine scales its textures.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Filling only the frame's own rectangle keeps neighbouring cells of the sheet off the page.
    cairo_rectangle(cr, -f.w / 2.0, -f.h / 2.0, f.w, f.h);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Treats the whole image as one frame, so the image is loaded first to learn its size. It is
// centred on (cx, cy).
void drawImage(cairo_t* cr, Images& images, const std::string& file, double cx, double cy, double scale = 1) {
    cairo_surface_t* img = images.get(file);
    if (!img)
        return;
    drawFrame(cr, images,
              {file.c_str(), 0, 0, cairo_image_surface_get_width(img), cairo_image_surface_get_height(img)},
              cx, cy, scale);
}

// One card face as the card sprite builds it: the blank face with the number
// at (12, H - 20) and the suit at (12, H - 45), both scaled 0.4, in the card's
// own coordinates with the origin at its bottom left; jokers are whole frames.
void drawCard(cairo_t* cr, Images& images, int code, double left, double top) {
    // Codes 0 to 51 are ordinary cards, with number = code / 4 and suit = code % 4. Code 52 is the
    // black joker, 53 the red joker, and any code outside 0 to 53 draws the back.
    const double W = 98, H = 138;
    if (code == 52 || code == 53) {
        drawFrame(cr, images, cardFrame(code == 52 ? "b_joker" : "r_joker"), left + W / 2, top + H / 2, 1);
        return;
    }
    if (code < 0 || code > 53) {
        drawFrame(cr, images, cardFrame("back"), left + W / 2, top + H / 2, 1);
        return;
    }
    // For example, code 50 gives number 12 and suit 2. That suit is red, so the number cell is
    // (468, 39) and the suit cell is column 0.
    const int number = code / 4, suit = code % 4;
    drawFrame(cr, images, cardFrame("front"), left + W / 2, top + H / 2, 1);
    // H - (H - 20) reduces to 20: converting the sprite's bottom-origin y to a page y that grows
    // down puts the number centre at (left + 12, top + 20) and the suit centre at (left + 12, top
    // + 45).
    drawFrame(cr, images, numberFrame(number, suit >= 2), left + 12, top + (H - (H - 20)), 0.4);
    drawFrame(cr, images, suitFrame(suit), left + 12, top + (H - (H - 45)), 0.4);
}

// Left-aligned text whose baseline starts at (x, y).
void caption(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb colour) {
    setFont(cr, Font::Sans, size);
    setRgb(cr, colour);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

void feltBackground(cairo_t* cr, int w, int h) {
    cairo_rectangle(cr, 0, 0, w, h);
    // A radial gradient from a 10-unit circle at the centre out to a radius of 0.7 times the
    // width, lighter green inside. The pattern can be released right after set_source because the
    // context keeps its own reference.
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h / 2.0, 10, w / 2.0, h / 2.0, w * 0.7);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.09, 0.44, 0.25);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.03, 0.22, 0.12);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
}

bool cardsSheet(Images& images, const std::string& path) {
    // The sheet is 48 + 13 * 98 + 12 * 10 = 1442 wide. handTop is 24 + 5 * 148 + 60 = 824, so the
    // height is 824 + 138 + 30 + 24 = 1016.
    const int gap = 10, margin = 24, cw = 98, ch = 138;
    const int width = margin * 2 + 13 * cw + 12 * gap;
    const int handTop = margin + 5 * (ch + gap) + 60;
    const int height = handTop + ch + 30 + margin;
    Canvas c(width, height);
    feltBackground(c.cr, width, height);
    // The 52 cards form a grid with one column per number and one row per suit.
    for (int code = 0; code < 52; ++code) {
        const int number = code / 4, suit = code % 4;
        drawCard(c.cr, images, code, margin + number * (cw + gap), margin + suit * (ch + gap));
    }
    // The -1 is outside 0 to 53, so drawCard shows the back; these three cards fill the fifth row.
    const int extras[3] = {52, 53, -1};
    for (int k = 0; k < 3; ++k)
        drawCard(c.cr, images, extras[k], margin + k * (cw + gap), margin + 4 * (ch + gap));
    caption(c.cr, "black joker, red joker, back; rows: suits 0 to 3, columns: ace to king",
            margin + 3 * (cw + gap), margin + 4 * (ch + gap) + ch / 2.0, 16, {1, 1, 1});
    // A hand as the desk lays it out: 18 px apart, so only the corner of each card shows.
    caption(c.cr, "a hand of 27 cards, 18 px apart, one raised", margin, handTop - 36, 16, {1, 1, 1});
    // Drawn in the given order, so each later card covers the one before except for its left 18
    // px. Card 8 is lifted 25 px.
    const int hand[27] = {0,  1,  3,  6,  9,  10, 14, 17, 19, 19, 22, 25, 27, 30,
                          32, 34, 37, 38, 41, 43, 44, 46, 48, 50, 51, 52, 53};
    for (int i = 0; i < 27; ++i)
        drawCard(c.cr, images, hand[i], margin + 18 * i, handTop + (i == 8 ? -25 : 0));
    return c.save(path);
}

bool buttonsSheet(Images& images, const std::string& path) {
    const char* buttons[] = {"add_desk_fast", "return", "put", "noput", "ready", "hint"};
    // The row count follows the array: six rows give a height of 48 + 720 + 110 = 878.
    const int rows = static_cast<int>(sizeof buttons / sizeof buttons[0]);
    const int width = 700, rowH = 120, margin = 24;
    const int height = margin * 2 + rowH * rows + 110;
    Canvas c(width, height);
    feltBackground(c.cr, width, height);
    for (int k = 0; k < rows; ++k) {
        // Each row shows the normal image centred at x 190 and the pressed image at x 510, with
        // captions 56 below the centre.
        const double cy = margin + rowH * k + rowH / 2.0 - 10;
        const std::string name = buttons[k];
        drawImage(c.cr, images, name + ".png", 190, cy);
        drawImage(c.cr, images, name + "_press.png", 510, cy);
        caption(c.cr, name + ".png", 120, cy + 56, 14, {1, 1, 1});
        caption(c.cr, name + "_press.png", 430, cy + 56, 14, {1, 1, 1});
    }
    // One row below the buttons holds three single images, with their captions 50 below.
    const double y = margin + rowH * rows + 40;
    drawImage(c.cr, images, "poker_play_card.png", 190, y);
    drawImage(c.cr, images, "zhunbei.png", 430, y);
    drawImage(c.cr, images, "num.png", 560, y);
    caption(c.cr, "poker_play_card.png", 120, y + 50, 14, {1, 1, 1});
    caption(c.cr, "zhunbei.png", 395, y + 50, 14, {1, 1, 1});
    caption(c.cr, "num.png", 535, y + 50, 14, {1, 1, 1});
    return c.save(path);
}

bool interfaceSheet(Images& images, const std::string& path) {
    // A fixed page: forms in a column at x 200, 75 apart, and the quick-join button drawn at 0.7
    // over its background.
    const int width = 820, height = 560;
    Canvas c(width, height);
    feltBackground(c.cr, width, height);
    const char* forms[4] = {"login.png", "nick.png", "pass.png", "rpass.png"};
    for (int k = 0; k < 4; ++k)
        drawImage(c.cr, images, forms[k], 200, 50 + 75 * k);
    drawImage(c.cr, images, "add_desk_bg.png", 200, 360);
    drawImage(c.cr, images, "add_desk_fast.png", 200, 360, 0.7);
    drawImage(c.cr, images, "sucai.png", 520, 120);
    drawImage(c.cr, images, "sep.png", 760, 270, 0.65);
    caption(c.cr, "login, nick, pass, rpass; add_desk_bg under the quick-join button", 24, 430, 14,
            {1, 1, 1});
    caption(c.cr, "sucai.png: return, score, nickname, win, surplus", 420, 240, 14, {1, 1, 1});
    caption(c.cr, "sep.png", 735, 552, 14, {1, 1, 1});
    return c.save(path);
}

// The desk in play, laid out with the client's positions (origin bottom left).
bool deskMockup(Images& images, const std::string& path) {
    // Positions follow the engine, with y measured up from the bottom. `at` flips each y for the
    // page, so engine y 200 becomes page y 568.
    const double W = 1024, H = 768;
    Canvas c(static_cast<int>(W), static_cast<int>(H));
    cairo_t* cr = c.cr;
    auto at = [&](double y) { return H - y; };  // engine y to page y
    // Centres the text horizontally on x by its advance. Vertically it places the baseline (ascent
    // - descent) / 2 below the point, which centres the font's extent on y.
    auto label = [&](const std::string& text, double x, double y, double size, Rgb colour) {
        // Labels keep their centre anchor.
        setFont(cr, Font::Sans, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr, text.c_str(), &e);
        setRgb(cr, colour);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        cairo_move_to(cr, x - e.x_advance / 2, at(y) + (fe.ascent - fe.descent) / 2);
        cairo_show_text(cr, text.c_str());
    };
    // (x, y) is the card's centre in engine units; 49 and 69 are half of 98 and 138, giving the
    // top-left corner drawCard wants.
    auto card = [&](int code, double x, double y) { drawCard(cr, images, code, x - 49, at(y) - 69); };
    const Rgb red{1, 0, 0}, white{1, 1, 1}, black{0, 0, 0};

    drawFrame(cr, images, {"bj.png", 0, 0, 1024, 768}, W / 2, at(H / 2), 1);
    cairo_surface_t* ret = images.get("return.png");
    if (ret) {
        const double w = cairo_image_surface_get_width(ret), h = cairo_image_surface_get_height(ret);
        // A centre of (W - w/2, engine H - h/2) puts the button flush with the top-right corner of
        // the page.
        drawImage(cr, images, "return.png", W - w / 2, at(H - h / 2));
    }
    // A 201x36 strip of sucai.png starting at sheet y 37, placed flush with the top-left corner.
    drawFrame(cr, images, {"sucai.png", 0, 37, 201, 36}, 201 / 2.0, at(H - 18), 1);
    label("0", W / 2, H / 2, 20, white);
    label("12", 80, H - 18, 25, black);
    label("7", 170, H - 18, 25, black);
    label("25", W / 2, H / 2 + 30, 40, white);

    // Seats: names, cards left, countdown, marks.
    label("Alice", W / 2 - 35, 18, 15, red);
    label("Bob", W - 135, 36 + 600, 15, red);
    label("21", W - 135, 36 + 585, 15, white);
    label("Carol", W / 2 - 35, H - 18, 15, red);
    label("18", W / 2 - 35, H - 18 - 15, 15, white);
    label("Dave", 70, 36 + 600, 15, red);
    label("30", 70, 36 + 585, 15, white);
    label("pass", W / 2 + 350, H / 2, 15, red);
    // Countdown "17" from the digit strip, at the bottom seat's point.
    for (int k = 0; k < 2; ++k) {
        const int digit = k == 0 ? 1 : 7;
        // num.png holds 14x21 digits, with digit d at x 14 * d. For "17", digit 1 comes from x 14
        // and digit 7 from x 98, centred at W/2 + 293 and W/2 + 307.
        drawFrame(cr, images, {"num.png", 14 * digit, 0, 14, 21}, W / 2 + 300 - 7 + 14 * k, at(200), 1);
    }

    // Played rows grow right from playX + 98, 18 apart.
    const int top[3] = {36, 37, 38};
    for (int i = 0; i < 3; ++i)
        card(top[i], (W / 2 - 200) + 98 + 18 * i, H / 2 + 200);
    const int left[2] = {52, 53};
    for (int i = 0; i < 2; ++i)
        card(left[i], 0 + 98 + 18 * i, H / 2);

    // Hand: centred on W/2 + cw/4, 18 apart; a raised card stands at y 70.
    const int hand[24] = {0,  2,  5,  6,  9,  13, 14, 16, 19, 20, 24, 27,
                          29, 30, 33, 35, 39, 40, 42, 45, 47, 49, 50, 53};
    const int n = 24;
    for (int i = 0; i < n; ++i) {
        const bool raised = i == 9 || i == 10;
        // With n = 24 the offsets run from -207 to +207 around W/2 + 24.5. The first centre is at
        // 329.5 and the last at 743.5. Cards 9 and 10 stand at y 70 instead of 45.
        card(hand[i], W / 2 - 9 * (n - 1) + 18 * i + 98 / 4.0, raised ? 70 : 45);
    }
    drawImage(cr, images, "put.png", W / 2 - 100, at(170), 0.8);
    drawImage(cr, images, "noput.png", W / 2 + 100, at(170), 0.8);
    return c.save(path);
}

// The pictures of the guide to playing, each a play as the table shows it: its cards in ascending
// order, each far enough right of the one before for its corner to show.
const double kGuideStep = 30;

// The width of a row of overlapping cards: one full card plus 30 for each further card, so 5 cards
// give 218. Every row passed in here has at least one card.
double rowWidth(std::size_t cards) {
    return 98 + kGuideStep * (cards - 1);
}

void drawRow(cairo_t* cr, Images& images, const std::vector<int>& codes, double left, double top) {
    for (std::size_t i = 0; i < codes.size(); ++i)
        drawCard(cr, images, codes[i], left + kGuideStep * i, top);
}

bool playPicture(Images& images, const std::vector<int>& codes, const std::string& path) {
    const int margin = 16;
    // For the five-card bomb the picture is 218 + 32 = 250 wide and 138 + 32 = 170 high.
    const int width = static_cast<int>(rowWidth(codes.size())) + 2 * margin, height = 138 + 2 * margin;
    Canvas c(width, height);
    feltBackground(c.cr, width, height);
    drawRow(c.cr, images, codes, margin, margin);
    return c.save(path);
}

// The order of single cards, weakest first, and of the suits within one number.
bool orderPicture(Images& images, const std::string& path) {
    // Sixteen cards make a picture 98 + 15 * 30 + 32 = 580 wide. The height is 2 * 164 + 48 = 376.
    const std::vector<int> numbers = {8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 0, 4, 52, 53, 19};
    const std::vector<int> suits = {8, 9, 10, 11};
    const int margin = 16, line = 26;
    const int width = static_cast<int>(rowWidth(numbers.size())) + 2 * margin;
    const int height = 2 * (138 + line) + 3 * margin;
    Canvas c(width, height);
    feltBackground(c.cr, width, height);
    drawRow(c.cr, images, numbers, margin, margin);
    caption(c.cr, "three .. king, ace, two, black joker, red joker, top card: weakest to strongest", margin,
            margin + 138 + 19, 15, {1, 1, 1});
    // The second row starts below the first row and its caption: 32 + 138 + 26 = 196.
    const double second = margin * 2 + 138 + line;
    drawRow(c.cr, images, suits, margin, second);
    caption(c.cr, "within a number: spades, clubs, hearts, diamonds", margin, second + 138 + 19, 15,
            {1, 1, 1});
    return c.save(path);
}

bool guidePictures(Images& images, const std::string& dir) {
    const struct {
        const char* file;
        std::vector<int> codes;
    } plays[] = {
        {"play-single.png", {50}},
        {"play-pair.png", {32, 34}},
        {"play-triple.png", {40, 41, 43}},
        {"play-identical.png", {26, 26, 26, 26}},
        {"play-bomb.png", {20, 21, 22, 23, 23}},
        {"play-pair-run.png", {16, 18, 20, 23, 24, 25, 29, 30}},
        {"play-full-house.png", {12, 15, 44, 45, 46}},
        {"play-triple-run.png", {32, 33, 35, 36, 38, 39, 40, 41, 42}},
        {"play-top-card.png", {19}},
    };
    // The save is evaluated before `&& ok`, so every picture is still written after an earlier one
    // fails, and the result is false if any failed.
    bool ok = orderPicture(images, dir + "/card-order.png");
    for (const auto& play : plays)
        ok = playPicture(images, play.codes, dir + "/" + play.file) && ok;
    return ok;
}

}  // namespace

// The hall: background, the quick-join button and the online count below it.
bool hallMockup(Images& images, const std::string& path) {
    // Unlike deskMockup, coordinates here are page coordinates used directly. The text is centred
    // on x by its advance, with its baseline 59 below the centre.
    const double W = 1024, H = 768;
    Canvas c(static_cast<int>(W), static_cast<int>(H));
    cairo_t* cr = c.cr;
    drawFrame(cr, images, {"bj.png", 0, 0, 1024, 768}, W / 2, H / 2, 1);
    drawImage(cr, images, "add_desk_fast.png", W / 2, H / 2);
    setFont(cr, Font::Sans, 25);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "online:12", &e);
    cairo_move_to(cr, W / 2 - e.x_advance / 2, H / 2 + 50 + 9);
    cairo_show_text(cr, "online:12");
    return c.save(path);
}

bool drawSheets(const std::string& assetsDir, const std::string& outDir) {
    // One cache serves every sheet, so each asset file is read at most once per run.
    Images images(assetsDir);
    // Each sheet is attempted even after an earlier failure; the result is true only when all of
    // them, the guide pictures included, were saved.
    bool ok = cardsSheet(images, outDir + "/cards.png");
    ok = buttonsSheet(images, outDir + "/buttons.png") && ok;
    ok = interfaceSheet(images, outDir + "/interface.png") && ok;
    ok = deskMockup(images, outDir + "/desk.png") && ok;
    ok = hallMockup(images, outDir + "/hall.png") && ok;
    ok = guidePictures(images, outDir) && ok;
    return ok;
}

}  // namespace artgen
