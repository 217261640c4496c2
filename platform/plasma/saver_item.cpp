// SaverItem and its renderer. The GUI thread only schedules (update() per
// tick); the saver lives and draws on the render thread, inside the
// renderer, with Qt's context current.
#include "platform/plasma/saver_item.h"

#include "platform/plasma/item_frame.h"
#include "shell/frame_period.h"

#include <QOpenGLFramebufferObject>
#include <QQuickWindow>
#if QT_VERSION_MAJOR >= 6
#include <QQuickOpenGLUtils>
#endif

namespace {

class SaverRenderer : public QQuickFramebufferObject::Renderer {
 public:
  // Qt deletes the renderer on the render thread, its context current; were
  // it not, the texture's deletion would go nowhere, and the saver and its
  // window must go all the same.
  ~SaverRenderer() override { endItemSaver(&saver); }
  QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override {
    return new QOpenGLFramebufferObject(size);
  }
  void synchronize(QQuickFramebufferObject* item) override { window = item->window(); }
  void render() override {
    QOpenGLFramebufferObject* target = framebufferObject();
    drawItemFrame(&saver, target->width(), target->height());
    // Qt's own reset too, for what it keeps track of itself.
#if QT_VERSION_MAJOR >= 6
    QQuickOpenGLUtils::resetOpenGLState();
#else
    if (window) window->resetOpenGLState();
#endif
  }

 private:
  ItemSaver saver;
  QQuickWindow* window = nullptr;
};

}  // namespace

SaverItem::SaverItem(QQuickItem* parent) : QQuickFramebufferObject(parent) {
  // OpenGL's rows run bottom first, Qt Quick's top first.
  setMirrorVertically(true);
  ticks.setInterval(static_cast<int>(kFramePeriodMs));
  ticks.setTimerType(Qt::PreciseTimer);
  connect(&ticks, &QTimer::timeout, this, &QQuickItem::update);
}

QQuickFramebufferObject::Renderer* SaverItem::createRenderer() const { return new SaverRenderer; }

SaverItem::~SaverItem() { stopFollowingPower(); }

// Read once now, then again whenever the bus says something; a bus that
// goes (or never was) leaves the item drawing as on mains.
void SaverItem::setFollowsPower(bool follows) {
  if (follows == powerWatched) return;
  powerWatched = follows;
  emit followsPowerChanged();
  if (!follows) {
    stopFollowingPower();
    followCauses();
    return;
  }
  startPowerSource(&power, true, BatteryPolicy::Rules);
  PauseSource source = powerPauseSource(&power);
  int descriptor = source.descriptor(source.data);
  if (descriptor >= 0) {
    powerSignals = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(powerSignals.get(), &QSocketNotifier::activated, this, &SaverItem::followPower);
  }
  followPower();
}

void SaverItem::followPower() {
  PauseSource source = powerPauseSource(&power);
  powerSays = source.follow(source.data);
  if (powerSignals && source.descriptor(source.data) < 0) powerSignals.reset();  // the bus went
  followCauses();
}

void SaverItem::stopFollowingPower() {
  powerSignals.reset();
  endPowerSource(&power);
  powerSays = PauseReport{false, false};
}

void SaverItem::setPaused(bool paused) {
  if (paused == pausedByShell) return;
  pausedByShell = paused;
  emit pausedChanged();
  followCauses();
}

void SaverItem::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickFramebufferObject::itemChange(change, value);
  if (change == ItemVisibleHasChanged || change == ItemSceneChange) followCauses();
}

// No timer at all while paused; the frame after a pause comes at once.
void SaverItem::followCauses() {
  bool running = !pausedByShell && !powerSays.hidden && isVisible() && window();
  int interval = static_cast<int>(powerSays.slowed ? 2 * kFramePeriodMs : kFramePeriodMs);
  if (ticks.interval() != interval) ticks.setInterval(interval);
  if (running == ticks.isActive()) return;
  if (!running) {
    ticks.stop();
    return;
  }
  update();
  ticks.start();
}
