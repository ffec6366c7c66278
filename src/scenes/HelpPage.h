#pragma once

#include "cocos2d.h"

// The help page: the essentials of the game (cards, plays, what beats what, points, keys) in the
// game's language, laid over the hall or the desk. The screen underneath goes on as before (its
// messages and countdown run); while the page is open every key and click goes to the page, and F1
// or Escape closes it, leaving the screen exactly as it was.
class CHelpPage : public cocos2d::Layer {
public:
    // Opens the page over `screen` (the hall or the desk layer), unless it is open there already.
    static CHelpPage* openOver(cocos2d::Node* screen);
    // The page open over `screen`, or null.
    static CHelpPage* openOn(cocos2d::Node* screen);

    bool init() override;
    void close();

    // The page's text, as shown.
    static const char* text();

private:
    void onKeyPressed(cocos2d::EventKeyboard::KeyCode key, cocos2d::Event* event);
};
