// The QML item that shows the saver: a framebuffer object Qt Quick draws
// into on its render thread, one frame per tick of the saver's period, none
// while paused or not visible.
#pragma once

#include <QQuickFramebufferObject>
#include <QTimer>

class SaverItem : public QQuickFramebufferObject {
  Q_OBJECT
  /// Set by the wallpaper while a window covers the item's screen.
  Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)

 public:
  explicit SaverItem(QQuickItem* parent = nullptr);
  Renderer* createRenderer() const override;
  bool paused() const { return pausedByShell; }
  void setPaused(bool paused);

 signals:
  void pausedChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void followCauses();
  QTimer ticks;
  bool pausedByShell = false;
};
