/*
 * Builds and shows the help overlay. openOver looks for a page by its child name on the screen and
 * adds a new one only when none is there. init dims the whole screen and lays out the title, one
 * label per line of text and the closing hint. It then sizes a panel to their total height,
 * centres it and binds a keyboard listener and a swallowing touch listener to the page. Each key
 * press stops at the page, and F1 or Escape removes the page from its parent.
 */
#include "scenes/HelpPage.h"

#include <string>
#include <vector>

USING_NS_CC;

namespace {

// Above everything the hall and the desk draw, the marks and labels of the desk included.
constexpr int kHelpPageZ = 1000;
// openOn and openOver both find the page by this name, which keeps one page per screen.
const char kHelpPageName[] = "help page";

// These sizes are in design points. Paragraph labels wrap at the panel width less both margins:
// 900 − 2 × 32 = 836.
constexpr float kPanelWidth = 900.0f;
constexpr float kMargin = 32.0f;
constexpr float kParagraphGap = 12.0f;
constexpr float kTitleSize = 34.0f;
constexpr float kTextSize = 23.0f;
constexpr float kClosingSize = 20.0f;

const char kTitle[] = "玩法说明";
const char kClosing[] = "按 F1 或 Esc 关闭";
// One paragraph a line; no-break spaces keep a key with its meaning (lines break at spaces).
const char kText[] =
    "四人两队，与对面的玩家为队友。四副牌共216张，每人54张。\n"
    "大小：3 4 5 6 7 8 9 10 J Q K A 2 小王 大王；同点数按花色♠<♣<♥<♦。"
    "方块5单独出（一至四张）时最大，无牌可管。\n"
    "牌型：单张、对子、三张、三带二、连对（四对起）、三连（三组起）、"
    "炸弹（四至十六张同点数）、同牌（三或四张完全相同的牌）。\n"
    "管牌：同牌型、同张数、点数更大；炸弹管所有普通牌型，张数多者大；"
    "同牌管炸弹，四张管三张；方块5最大。\n"
    "一轮：其他人都不出时，最后出牌的人赢得本轮的分并先出下一轮；已出完牌则由队友先出。\n"
    "分数：5为5分，10和K为10分。一队两人都出完牌时本局结束，分多的一队获胜。\n"
    "按键：空格或回车 出牌或准备，P 不出，H 提示，左右键 选牌，上下键 提起或放下，"
    "T 托管（电脑代打，点牌或按钮即取消），Esc 返回，M 声音，F11 全屏，F1 帮助。";

// With a width of 0 the label keeps its text on one line at its natural width. A non-zero width
// wraps the text, and a height of 0 lets the label grow to as many lines as the wrap needs.
Label* textLabel(const std::string& text, float size, float width, TextHAlignment align) {
    return Label::createWithTTF(text, "fonts/arial.ttf", size, Size(width, 0), align, TextVAlignment::TOP);
}

}  // namespace

CHelpPage* CHelpPage::openOn(Node* screen) {
    // dynamic_cast gives null both when no child has the name and when a child of another type
    // holds it.
    return dynamic_cast<CHelpPage*>(screen->getChildByName(kHelpPageName));
}

CHelpPage* CHelpPage::openOver(Node* screen) {
    if (CHelpPage* open = openOn(screen)) {
        return open;
    }
    // The page is built by hand in the CREATE_FUNC way. A failed init deletes it and returns null.
    // On success autorelease leaves ownership to the parent it is added to.
    auto* page = new (std::nothrow) CHelpPage();
    if (page == nullptr || !page->init()) {
        delete page;
        return nullptr;
    }
    page->autorelease();
    // The name is what openOn looks for; kHelpPageZ orders the page above the screen's other
    // children.
    screen->addChild(page, kHelpPageZ, kHelpPageName);
    return page;
}

const char* CHelpPage::text() {
    return kText;
}

bool CHelpPage::init() {
    if (!Layer::init()) {
        return false;
    }
    const Size visible = Director::getInstance()->getVisibleSize();
    // The screen underneath stays in sight, dimmed.
    addChild(LayerColor::create(Color4B(0, 0, 0, 150), visible.width, visible.height));

    // The texts first, top down from 0, so that the panel can take their height.
    std::vector<Label*> lines;
    auto* title = textLabel(kTitle, kTitleSize, 0, TextHAlignment::CENTER);
    title->setColor(Color3B(255, 215, 0));
    lines.push_back(title);
    std::string paragraphs = kText;
    // Because the test is from <= size, the text after the last newline still gets a label. When
    // find returns npos, to becomes size and from becomes size + 1, which ends the loop. kText
    // holds six newlines, so there are seven paragraphs.
    for (std::size_t from = 0; from <= paragraphs.size();) {
        std::size_t to = paragraphs.find('\n', from);
        if (to == std::string::npos) {
            to = paragraphs.size();
        }
        auto* paragraph = textLabel(paragraphs.substr(from, to - from), kTextSize, kPanelWidth - 2 * kMargin,
                                    TextHAlignment::LEFT);
        paragraph->setColor(Color3B::WHITE);
        lines.push_back(paragraph);
        from = to + 1;
    }
    auto* closing = textLabel(kClosing, kClosingSize, 0, TextHAlignment::CENTER);
    closing->setColor(Color3B(200, 200, 200));
    lines.push_back(closing);

    // Height is one margin, plus each label's height and one gap, plus one margin. The closing
    // line therefore has a margin plus a gap below it.
    float height = kMargin;
    for (Label* line : lines) {
        height += line->getContentSize().height + kParagraphGap;
    }
    height += kMargin;
    auto* panel = LayerColor::create(Color4B(24, 48, 36, 235), kPanelWidth, height);
    // The panel is centred on the visible area.
    panel->setPosition(Vec2((visible.width - kPanelWidth) / 2, (visible.height - height) / 2));
    addChild(panel);
    float top = height - kMargin;
    for (Label* line : lines) {
        // The title and closing line hang from their top centre at the panel's middle. Paragraphs
        // hang from their top left at the margin.
        const bool centred = line == title || line == closing;
        line->setAnchorPoint(Vec2(centred ? 0.5f : 0.0f, 1.0f));
        line->setPosition(Vec2(centred ? kPanelWidth / 2 : kMargin, top));
        panel->addChild(line);
        top -= line->getContentSize().height + kParagraphGap;
    }

    // The page is the front-most listener: it takes every key and click before the screen below.
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = CC_CALLBACK_2(CHelpPage::onKeyPressed, this);
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    auto* touches = EventListenerTouchOneByOne::create();
    // Touches are swallowed and touch-began claims every one, so no tap reaches the cards or
    // buttons below.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](Touch*, Event*) { return true; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

void CHelpPage::onKeyPressed(EventKeyboard::KeyCode key, Event* event) {
    // Propagation stops for every key, not just F1 and Escape, so keys such as Return do nothing
    // on the screen below.
    event->stopPropagation();
    if (key == EventKeyboard::KeyCode::KEY_F1 || key == EventKeyboard::KeyCode::KEY_ESCAPE) {
        close();
    }
}

void CHelpPage::close() {
    // Once the page is removed, openOn finds none there, and a later F1 opens a fresh page.
    removeFromParentAndCleanup(true);
}
