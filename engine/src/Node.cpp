// Nodes: the tree, geometry, timers and drawing order.
#include <algorithm>

#include "Internal.h"

namespace cocos2d {

namespace {
// Shared by every node: each insertChild takes the next value, so a larger _arrivalOrder means the
// child was placed among its siblings later.
unsigned int g_arrivalCounter = 0;
// Timers fire when their elapsed time is within this of the interval, so
// that float sums of the frame step (6 x 1/60 vs 0.1) do not slip a frame.
constexpr float kTimerTolerance = 1e-4f;
}  // namespace

Node::Node() = default;

// Children are released without onExit or cleanup. Each child's parent link is cleared first, so a
// child that outlives this release no longer points at the freed node.
Node::~Node() {
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    if (EventDispatcher* d = getEventDispatcher())
        d->removeEventListenersForTarget(this);
}

// Two-phase construction: nothrow new yields null when allocation fails, and a failed init deletes
// the node. On success autorelease is called, so the caller holds no reference of its own.
Node* Node::create() {
    Node* n = new (std::nothrow) Node();
    if (n && n->init()) {
        n->autorelease();
        return n;
    }
    delete n;
    return nullptr;
}

bool Node::init() {
    return true;
}

EventDispatcher* Node::getEventDispatcher() const {
    return Director::getInstance()->getEventDispatcher();
}

void Node::addChild(Node* child) {
    // With no z given, the child keeps whatever local z it already holds, for example one set by
    // setLocalZOrder before it had a parent.
    addChild(child, child ? child->_localZOrder : 0);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    // The name is set even when the addChild below rejects the child.
    if (child)
        child->setName(name);
    addChild(child, localZOrder);
}

// The parent takes one retain, which detachChild or the destructor gives back. onEnter runs only
// if this node is already running, so a subtree built off-scene enters all at once when its root
// is added.
void Node::addChild(Node* child, int localZOrder) {
    if (!child || child == this) {
        detail::reportOnce("engine: addChild with a null or self child ignored");
        return;
    }
    if (child->_parent) {
        detail::reportOnce("engine: addChild of a node that already has a parent ignored");
        return;
    }
    child->retain();
    child->_parent = this;
    insertChild(child, localZOrder);
    if (_running)
        child->onEnter();
    detail::markSceneDirty();
}

// Precondition: the child is not already in _children. Only z is compared, so siblings of equal z
// stay in arrival order; for example, z 0 inserted into [-1, 0, 0, 2] lands at index 3, after both
// zeros.
void Node::insertChild(Node* child, int localZOrder) {
    child->_localZOrder = localZOrder;
    child->_arrivalOrder = ++g_arrivalCounter;
    // Sorted by z; a newcomer goes after every child of equal z.
    auto it = std::upper_bound(_children.begin(), _children.end(), localZOrder,
                               [](int z, const Node* n) { return z < n->_localZOrder; });
    _children.insert(it, child);
}

// Even an unchanged z moves the node behind every sibling of that z and gives it a new arrival
// number.
void Node::setLocalZOrder(int localZOrder) {
    if (_parent) {
        auto& siblings = _parent->_children;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.erase(it);
        _parent->insertChild(this, localZOrder);
    } else {
        _localZOrder = localZOrder;
    }
    detail::markSceneDirty();
}

// A node that is not a direct child is ignored. It leaves the list before detachChild, but its
// parent link stays set while onExit runs.
void Node::removeChild(Node* child, bool cleanup) {
    if (!child)
        return;
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end())
        return;
    _children.erase(it);
    detachChild(child, cleanup);
    detail::markSceneDirty();
}

// Order matters: onExit runs while the parent link still exists, then cleanup stops timers, and
// release comes last because it may destroy the child.
void Node::detachChild(Node* child, bool cleanup) {
    if (child->_running)
        child->onExit();
    if (cleanup)
        child->cleanup();
    child->_parent = nullptr;
    child->release();
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    // Swapping first empties _children before any child's onExit, so callbacks cannot change the
    // list the loop walks.
    children.swap(_children);
    for (Node* child : children)
        detachChild(child, cleanup);
    if (!children.empty())
        detail::markSceneDirty();
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent's release may destroy this node, so callers must not touch it afterwards.
    if (_parent)
        _parent->removeChild(this, cleanup);
}

Node* Node::getChildByName(const std::string& name) const {
    // Looks only at direct children, in z order, and returns the first match.
    for (Node* c : _children)
        if (c->_name == name)
            return c;
    return nullptr;
}

void Node::setPosition(const Vec2& position) {
    // Each setter returns early on an equal value, so markSceneDirty fires only on a real change.
    if (position == _position)
        return;
    _position = position;
    detail::markSceneDirty();
}

void Node::setPosition(float x, float y) {
    setPosition(Vec2(x, y));
}
void Node::setPositionX(float x) {
    setPosition(Vec2(x, _position.y));
}
void Node::setPositionY(float y) {
    setPosition(Vec2(_position.x, y));
}

void Node::setScale(float scale) {
    if (scale == _scale)
        return;
    _scale = scale;
    detail::markSceneDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (anchor == _anchorPoint)
        return;
    _anchorPoint = anchor;
    detail::markSceneDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition)
        return;
    _ignoreAnchorPointForPosition = ignore;
    detail::markSceneDirty();
}

void Node::setContentSize(const Size& size) {
    if (size == _contentSize)
        return;
    _contentSize = size;
    detail::markSceneDirty();
}

// The rectangle is in the parent's space, and the anchor offset is scaled. Position (100,50),
// anchor (0.5,0.5), size 40x20 and scale 2 give origin (60,30) and size 80x40.
Rect Node::getBoundingBox() const {
    Vec2 origin = _position;
    if (!_ignoreAnchorPointForPosition)
        origin -= Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height) * _scale;
    return Rect(origin, Size(_contentSize.width * _scale, _contentSize.height * _scale));
}

void Node::setVisible(bool visible) {
    if (visible == _visible)
        return;
    _visible = visible;
    detail::markSceneDirty();
}

bool Node::isVisibleInTree() const {
    // Any hidden ancestor hides the node, even when its own flag is set.
    for (const Node* n = this; n; n = n->_parent)
        if (!n->_visible)
            return false;
    return true;
}

void Node::setColor(const Color3B& color) {
    if (color == _color)
        return;
    _color = color;
    detail::markSceneDirty();
}

void Node::setOpacity(uint8_t opacity) {
    if (opacity == _opacity)
        return;
    _opacity = opacity;
    detail::markSceneDirty();
}

// The transform is a uniform scale plus a translation, with no rotation. With a parent of scale 2
// and tx 10, an origin x of 5 and an own scale of 3 give scale 6 and tx 20.
detail::Transform Node::localTransform(const detail::Transform& parent) const {
    Vec2 origin = _position;
    if (!_ignoreAnchorPointForPosition)
        origin -= Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height) * _scale;
    detail::Transform t;
    t.scale = parent.scale * _scale;
    t.tx = parent.scale * origin.x + parent.tx;
    t.ty = parent.scale * origin.y + parent.ty;
    return t;
}

detail::Transform Node::nodeToWorldTransform() const {
    detail::Transform parent;
    // The chain is recomputed up to the root on every call, starting from a default-constructed
    // Transform there.
    if (_parent)
        parent = _parent->nodeToWorldTransform();
    return localTransform(parent);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    detail::Transform t = nodeToWorldTransform();
    // A zero accumulated scale cannot be inverted, so ZERO is returned instead of dividing by it.
    if (t.scale == 0.0f)
        return Vec2::ZERO;
    return Vec2((worldPoint.x - t.tx) / t.scale, (worldPoint.y - t.ty) / t.scale);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}

// ---- timers ----

void Node::schedule(SEL_SCHEDULE selector) {
    // An interval of 0 fires on every tick.
    schedule(selector, 0.0f, CC_REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, CC_REPEAT_FOREVER, 0.0f);
}

// A negative interval is clamped to 0. Scheduling a live selector again keeps its repeat, delay
// and count. A selector that is only marked removed does not count as live, so a fresh entry is
// appended.
void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (!selector)
        return;
    if (interval < 0.0f)
        interval = 0.0f;
    for (Timer& t : _timers) {
        if (t.selector == selector && !t.removed) {
            // Scheduling again changes the interval only.
            t.interval = interval;
            return;
        }
    }
    Timer t;
    t.selector = selector;
    t.interval = interval;
    t.repeat = repeat;
    t.delay = delay > 0.0f ? delay : 0.0f;
    _timers.push_back(t);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    schedule(selector, 0.0f, 0, delay > 0.0f ? delay : 0.0f);
    // A one-shot with no delay still waits for the next frame.
}

// During a tick, timers are only marked, which keeps tickSchedules' indices valid; the outermost
// tick erases them when it ends.
void Node::unschedule(SEL_SCHEDULE selector) {
    for (Timer& t : _timers)
        if (t.selector == selector)
            t.removed = true;
    if (_tickDepth == 0)
        _timers.erase(
            std::remove_if(_timers.begin(), _timers.end(), [](const Timer& t) { return t.removed; }),
            _timers.end());
}

void Node::unscheduleAllCallbacks() {
    for (Timer& t : _timers)
        t.removed = true;
    if (_tickDepth == 0)
        _timers.clear();
}

bool Node::isScheduled(SEL_SCHEDULE selector) const {
    for (const Timer& t : _timers)
        if (t.selector == selector && !t.removed)
            return true;
    return false;
}

void Node::tickSchedules(float dt) {
    ++_tickDepth;
    // Indices rather than iterators, because a callback may append timers and reallocate the
    // vector.
    for (std::size_t i = 0; i < _timers.size(); ++i) {
        if (_timers[i].removed)
            continue;
        Timer& t = _timers[i];
        t.elapsed += dt;
        // The first firing waits for the delay if one was given, later ones for the interval. With
        // delay 0.5 and interval 0.1, it fires at 0.5, then about every 0.1.
        float due = t.fired == 0 && t.delay > 0.0f ? t.delay : t.interval;
        if (t.elapsed + kTimerTolerance < due)
            continue;
        float elapsed = t.elapsed;
        // At most once per frame: a long frame does not fire a backlog.
        t.elapsed -= due;
        // A remainder of a whole interval or more is dropped. An interval of 0.1 with a 0.35 s
        // frame fires once and restarts from 0. Six 1/60 steps that fall just short of 0.1 fire
        // within the tolerance, and the negative remainder is clamped.
        if (t.elapsed + kTimerTolerance >= t.interval || t.elapsed < 0.0f)
            t.elapsed = 0.0f;
        ++t.fired;
        // repeat counts extra firings: 0 fires once and N fires N+1 times.
        if (t.repeat != CC_REPEAT_FOREVER && t.fired > t.repeat)
            t.removed = true;
        SEL_SCHEDULE selector = t.selector;
        // The callback may add or remove timers; t is not used after it.
        (this->*selector)(elapsed);
        // Once a callback has taken the node out of the running scene, the remaining timers wait
        // for a later tick.
        if (!_running)
            break;
    }
    --_tickDepth;
    // Only the outermost call compacts, so a nested tick started from a callback leaves the vector
    // in place.
    if (_tickDepth == 0)
        _timers.erase(
            std::remove_if(_timers.begin(), _timers.end(), [](const Timer& t) { return t.removed; }),
            _timers.end());
}

// ---- life in the running scene ----

void Node::onEnter() {
    _running = true;
    // Copy: a child's onEnter may change the list.
    std::vector<Node*> children = _children;
    for (Node* c : children)
        if (c->_parent == this && !c->_running)
            c->onEnter();
}

void Node::onExit() {
    _running = false;
    std::vector<Node*> children = _children;
    for (Node* c : children)
        if (c->_parent == this && c->_running)
            c->onExit();
}

// Timers are stopped for the whole subtree; the children stay attached.
void Node::cleanup() {
    unscheduleAllCallbacks();
    std::vector<Node*> children = _children;
    for (Node* c : children)
        c->cleanup();
}

// ---- drawing ----

void Node::visit(detail::RenderContext& ctx, const detail::Transform& parent) {
    // Hiding a node skips its whole subtree.
    if (!_visible)
        return;
    detail::Transform t = localTransform(parent);
    std::size_t i = 0;
    const std::size_t n = _children.size();
    // This relies on _children being sorted by z: children with negative z paint before this node,
    // and the rest after it.
    for (; i < n && _children[i]->_localZOrder < 0; ++i)
        _children[i]->visit(ctx, t);
    // drawCounter runs across the whole traversal, so _drawOrder gives this node's painting
    // position in the frame.
    _drawOrder = ++ctx.drawCounter;
    draw(ctx, t);
    for (; i < n; ++i)
        _children[i]->visit(ctx, t);
}

void Node::draw(detail::RenderContext&, const detail::Transform&) {}

// ---- scenes and layers ----

Scene::Scene() {
    // Position is taken as the lower-left corner, whatever the anchor.
    _ignoreAnchorPointForPosition = true;
}

Scene* Scene::create() {
    Scene* s = new (std::nothrow) Scene();
    if (s && s->init()) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

bool Scene::init() {
    // The scene is sized to the visible area when it is created.
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
}

Layer* Layer::create() {
    Layer* l = new (std::nothrow) Layer();
    if (l && l->init()) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

bool Layer::onTouchBegan(Touch*, Event*) {
    // By default the layer declines every touch.
    return false;
}
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    LayerColor* l = new (std::nothrow) LayerColor();
    if (l && l->init()) {
        l->_fill = color;
        // The explicit size set after init replaces the one init gave.
        l->setContentSize(Size(width, height));
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

void LayerColor::draw(detail::RenderContext& ctx, const detail::Transform& transform) {
    const Size& size = getContentSize();
    // Fills the content rectangle from the node's own origin, placed by the node's transform.
    ctx.fillRect(transform, 0, 0, size.width, size.height, _fill);
}

}  // namespace cocos2d
