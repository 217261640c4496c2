// The QML item that shows the saver: a framebuffer object Qt Quick draws
// into on its render thread, one frame per tick of the saver's period, none
// while paused or not visible, and as a wallpaper follows the power supply:
// none on battery, half the rate in the power-saver profile.
#pragma once

#include "platform/non_windows/power_source.h"

#include <QQuickFramebufferObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

class SaverItem : public QQuickFramebufferObject {
  Q_OBJECT
  /// Set by the wallpaper while a window covers the item's screen.
  Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
  /// Set by the wallpaper on a desktop: the power supply is read from the
  /// system bus. The lock screen's greeter opens no socket; it leaves it.
  Q_PROPERTY(bool followsPower READ followsPower WRITE setFollowsPower NOTIFY followsPowerChanged)

 public:
  explicit SaverItem(QQuickItem* parent = nullptr);
  Renderer* createRenderer() const override;
  ~SaverItem() override;
  bool paused() const { return pausedByShell; }
  void setPaused(bool paused);
  bool followsPower() const { return powerWatched; }
  void setFollowsPower(bool follows);

 signals:
  void pausedChanged();
  void followsPowerChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void followCauses();
  void followPower();
  void stopFollowingPower();
  QTimer ticks;
  bool pausedByShell = false;
  bool powerWatched = false;
  PowerSource power{};
  PauseReport powerSays{false, false};
  std::unique_ptr<QSocketNotifier> powerSignals;  // the bus's descriptor
};
