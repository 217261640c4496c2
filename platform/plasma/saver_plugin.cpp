// The QML module org.example.wisps: one type, Saver.
#include "platform/plasma/saver_item.h"

#include <QQmlExtensionPlugin>
#include <QtQml>

class SaverPlugin : public QQmlExtensionPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)

 public:
  void registerTypes(const char* uri) override { qmlRegisterType<SaverItem>(uri, 1, 0, "Saver"); }
};

#include "saver_plugin.moc"
