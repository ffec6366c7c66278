// Input delivery: front-most listener first; claimed touches stay with their
// listener.
#include <algorithm>

#include "Internal.h"

namespace cocos2d {

// On a start both the start and previous points become the new point, so the first move's delta is
// measured from where the touch began; later calls shift the old current point into the previous
// one. Example: a start at (5,5), then a move to (8,9), leaves previous (5,5) and current (8,9).
void Touch::setTouchInfo(int id, const Vec2& point, bool start) {
    _id = id;
    if (start) {
        _startPoint = point;
        _prevPoint = point;
    } else {
        _prevPoint = _point;
    }
    _point = point;
}

// Returns null when allocation fails; otherwise the listener is autoreleased, so it survives only
// if someone retains it, as addEventListenerWithSceneGraphPriority does.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new (std::nothrow) EventListenerTouchOneByOne();
    if (l)
        l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new (std::nothrow) EventListenerKeyboard();
    if (l)
        l->autorelease();
    return l;
}

// Releases the reference held for each registered listener and for the shared touch.
EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

// A null argument or an already registered listener is ignored, so a listener sits in _listeners
// at most once. The dispatcher holds one reference to it until removeEventListener.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->_registered)
        return;
    listener->retain();
    listener->_node = node;
    listener->_registered = true;
    _listeners.push_back(listener);
}

namespace {
// Drops the extra reference taken when the listener claimed a touch and clears its claimed flag. A
// listener that is not in the claimed list is left as it is.
void unclaim(std::vector<EventListener*>& claimed, EventListener* l) {
    auto it = std::find(claimed.begin(), claimed.end(), l);
    if (it != claimed.end()) {
        claimed.erase(it);
        if (auto* t = dynamic_cast<EventListenerTouchOneByOne*>(l))
            t->claimed = false;
        l->release();
    }
}
}  // namespace

// A listener that is not registered is ignored. Its touch claim is dropped before the registration
// reference, so the last release, which may free the listener, comes after every use of it.
void EventDispatcher::removeEventListener(EventListener* listener) {
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end())
        return;
    _listeners.erase(it);
    unclaim(_claimed, listener);
    listener->_registered = false;
    listener->_node = nullptr;
    listener->release();
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    // Matches are collected first because removeEventListener erases from _listeners, which would
    // break a loop still walking that vector.
    std::vector<EventListener*> doomed;
    for (EventListener* l : _listeners)
        if (l->_node == target)
            doomed.push_back(l);
    for (EventListener* l : doomed)
        removeEventListener(l);
    if (recursive && target)
        for (Node* c : target->getChildren())
            removeEventListenersForTarget(c, true);
}

void EventDispatcher::removeAllEventListeners() {
    // Works on a copy because each removal erases from _listeners. Claimed listeners lose their
    // claims on the way, so no cancel callback is sent.
    std::vector<EventListener*> all = _listeners;
    for (EventListener* l : all)
        removeEventListener(l);
    if (_touch) {
        _touch->release();
        _touch = nullptr;
    }
    _touchActive = false;
}

namespace {
// Numbers the running scene's nodes in drawing order (as Node::visit does),
// so that a touch goes to the front-most node first even before the first
// drawing of a new tree.
void numberInDrawOrder(Node* n, unsigned int& counter, std::vector<std::pair<Node*, unsigned int>>& out) {
    // Children with a negative local Z are numbered before their parent and the rest after it. The
    // first loop stops at the first child whose Z is not negative, so the children must already be
    // ordered by Z. Example: a root with children of Z -1, 0 and 2, all leaves, numbers them 1, 3
    // and 4 and itself 2. A higher number means drawn later, so nearer the front.
    const auto& children = n->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        numberInDrawOrder(children[i], counter, out);
    out.emplace_back(n, ++counter);
    for (; i < children.size(); ++i)
        numberInDrawOrder(children[i], counter, out);
}

// The enabled listeners of kind L whose nodes are visible in the running
// scene, front-most first; for one node, the listener added last first.
template <class L>
std::vector<L*> frontMostFirst(const std::vector<EventListener*>& listeners, Scene* scene) {
    // Sorted by node pointer so that rank can binary-search it. The counter is incremented before
    // use, so 0 is never a real number and marks a node that is not in the running scene.
    std::vector<std::pair<Node*, unsigned int>> order;
    unsigned int counter = 0;
    numberInDrawOrder(scene, counter, order);
    std::sort(order.begin(), order.end());
    auto rank = [&](Node* n) -> unsigned int {
        auto it = std::lower_bound(order.begin(), order.end(), std::make_pair(n, 0u));
        return it != order.end() && it->first == n ? it->second : 0u;
    };
    std::vector<std::pair<unsigned int, std::size_t>> ranked;
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        EventListener* l = listeners[i];
        if (!l->isEnabled() || !l->getAssociatedNode() || !l->getAssociatedNode()->isRunning() ||
            !l->getAssociatedNode()->isVisibleInTree())
            continue;
        if (!dynamic_cast<L*>(l))
            continue;
        unsigned int r = rank(l->getAssociatedNode());
        if (r)
            ranked.emplace_back(r, i);
    }
    // Highest draw number first; for listeners on one node, the higher index first. Example:
    // listeners at indexes 2 and 5 on a node numbered 7 come out as 5, then 2.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    std::vector<L*> out;
    for (auto& r : ranked)
        out.push_back(static_cast<L*>(listeners[r.second]));
    return out;
}
}  // namespace

void EventDispatcher::dispatchTouch(EventTouch::EventCode code, const Vec2& location) {
    if (code == EventTouch::EventCode::BEGAN) {
        // A new start while a touch is still active first cancels the old touch, so its claimed
        // listeners get onTouchCancelled.
        if (_touchActive)
            cancelCurrentTouch();
        Scene* scene = Director::getInstance()->getRunningScene();
        if (!scene)
            return;
        // One Touch object is made once and reused; each start gives it a new id.
        if (!_touch)
            _touch = new Touch();
        _touch->setTouchInfo(++_touchId, location, true);
        _touchActive = true;

        std::vector<EventListenerTouchOneByOne*> candidates =
            frontMostFirst<EventListenerTouchOneByOne>(_listeners, scene);
        std::vector<Node*> nodes;
        // Listeners and nodes are retained so that a callback which removes them cannot free them
        // while this loop still reads them.
        for (auto* l : candidates) {
            l->retain();
            l->_node->retain();
            nodes.push_back(l->_node);
        }
        EventTouch event(code);
        Touch* touch = _touch;
        touch->retain();
        bool swallowed = false;
        for (auto* l : candidates) {
            // Once the touch is swallowed or stopped, the remaining listeners are skipped. A
            // listener removed by an earlier callback is skipped through _registered.
            if (swallowed || !l->_registered || !l->onTouchBegan)
                continue;
            event.setCurrentTarget(l->_node);
            // A listener that removes itself inside onTouchBegan is not claimed. A claim holds its
            // own reference, which unclaim later releases.
            if (l->onTouchBegan(touch, &event) && l->_registered) {
                l->retain();
                l->claimed = true;
                _claimed.push_back(l);
                if (l->isSwallowTouches())
                    swallowed = true;
            }
            if (event.isStopped())
                swallowed = true;
        }
        touch->release();
        for (Node* n : nodes)
            n->release();
        for (auto* l : candidates)
            l->release();
        return;
    }

    // Moves, ends and cancels with no touch in progress are dropped.
    if (!_touchActive || !_touch)
        return;
    _touch->setTouchInfo(_touchId, location, false);
    EventTouch event(code);
    // Copied because a callback may remove a listener, and that edits _claimed through unclaim.
    std::vector<EventListener*> claimed = _claimed;
    Touch* touch = _touch;
    touch->retain();
    std::vector<Node*> nodes;
    for (EventListener* l : claimed) {
        l->retain();
        if (l->_node) {
            l->_node->retain();
            nodes.push_back(l->_node);
        }
    }
    for (EventListener* base : claimed) {
        // Only one-by-one touch listeners are ever added to _claimed, so this cast holds.
        auto* l = static_cast<EventListenerTouchOneByOne*>(base);
        // A listener whose node has left the running scene gets no callback but keeps its claim
        // until the touch ends or is cancelled.
        if (!l->_registered || !l->claimed || !l->_node || !l->_node->isRunning())
            continue;
        event.setCurrentTarget(l->_node);
        switch (code) {
            case EventTouch::EventCode::MOVED:
                if (l->onTouchMoved)
                    l->onTouchMoved(touch, &event);
                break;
            case EventTouch::EventCode::ENDED:
                if (l->onTouchEnded)
                    l->onTouchEnded(touch, &event);
                break;
            case EventTouch::EventCode::CANCELLED:
                if (l->onTouchCancelled)
                    l->onTouchCancelled(touch, &event);
                break;
            case EventTouch::EventCode::BEGAN:
                break;
        }
    }
    // An end or a cancel releases every claim, so the next start picks its listeners afresh.
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        std::vector<EventListener*> all = _claimed;
        for (EventListener* l : all)
            unclaim(_claimed, l);
        _touchActive = false;
    }
    for (Node* n : nodes)
        n->release();
    for (EventListener* l : claimed)
        l->release();
    touch->release();
}

void EventDispatcher::dispatchKeyPress(EventKeyboard::KeyCode code) {
    Scene* scene = Director::getInstance()->getRunningScene();
    // KEY_NONE, which keyCodeFromSdl gives for every key it does not map, is not delivered.
    if (!scene || code == EventKeyboard::KeyCode::KEY_NONE)
        return;
    std::vector<EventListenerKeyboard*> candidates = frontMostFirst<EventListenerKeyboard>(_listeners, scene);
    // A callback may remove listeners or nodes (a scene change, a node taken
    // off): everything reached here stays alive until the delivery is over.
    std::vector<Node*> nodes;
    for (auto* l : candidates) {
        l->retain();
        l->_node->retain();
        nodes.push_back(l->_node);
    }
    EventKeyboard event(code, true);
    for (auto* l : candidates) {
        // A listener that stops the event keeps it from every listener behind it.
        if (event.isStopped())
            break;
        if (!l->_registered || !l->onKeyPressed || !l->_node || !l->_node->isRunning())
            continue;
        event.setCurrentTarget(l->_node);
        l->onKeyPressed(code, &event);
    }
    for (Node* n : nodes)
        n->release();
    for (auto* l : candidates)
        l->release();
}

namespace detail {

// Only the keys listed here map to key codes; any other SDL key gives KEY_NONE.
EventKeyboard::KeyCode keyCodeFromSdl(SDL_Keycode key) {
    using Key = EventKeyboard::KeyCode;
    switch (key) {
        case SDLK_ESCAPE:
            return Key::KEY_ESCAPE;
        case SDLK_SPACE:
            return Key::KEY_SPACE;
        case SDLK_RETURN:
            return Key::KEY_ENTER;
        case SDLK_KP_ENTER:
            return Key::KEY_KP_ENTER;
        case SDLK_h:
            return Key::KEY_H;
        case SDLK_m:
            return Key::KEY_M;
        case SDLK_p:
            return Key::KEY_P;
        case SDLK_t:
            return Key::KEY_T;
        case SDLK_LEFT:
            return Key::KEY_LEFT_ARROW;
        case SDLK_RIGHT:
            return Key::KEY_RIGHT_ARROW;
        case SDLK_UP:
            return Key::KEY_UP_ARROW;
        case SDLK_DOWN:
            return Key::KEY_DOWN_ARROW;
        case SDLK_F1:
            return Key::KEY_F1;
        default:
            return Key::KEY_NONE;
    }
}

}  // namespace detail

void EventDispatcher::cancelCurrentTouch() {
    if (_touchActive && _touch)
        dispatchTouch(EventTouch::EventCode::CANCELLED, _touch->getLocation());
    _touchActive = false;
}

}  // namespace cocos2d
