// One running Trackwise per user. The first instance listens on a per-user
// local socket; a later one finds it there and asks it to come to the front.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace trackwise::app {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `socketPath` is the per-user socket; empty means the default in
  // $XDG_RUNTIME_DIR (or the temporary directory, named with the user ID).
  explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Becomes the running instance; false when another instance already runs.
  bool Claim();
  // From a refused instance: asks the running one to bring its main window to
  // the front. Returns whether it took the request.
  bool ActivateRunning(int timeoutMs = 2000);

  const QString& socketPath() const { return socketPath_; }
  static QString DefaultSocketPath();

 signals:
  // A second instance asked this one to show its main window.
  void activationRequested();

 private:
  bool OtherAnswers(int timeoutMs) const;
  void OnNewConnection();

  QString socketPath_;
  QLocalServer server_;
};

}  // namespace trackwise::app
