// One running Trackwise per user. The running instance holds a lock file and
// listens on a local socket, both in a directory only this user can use; a
// later start finds the lock taken and asks the running one, over the
// socket, to come to the front.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalSocket;

namespace trackwise::app {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `socketPath` is the per-user socket (its lock file lies beside it); empty
  // means the default in PrivateDirectory().
  explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Becomes the running instance; false when another instance already runs.
  // When this start cannot make sure of it (no private directory, the
  // socket cannot be listened on), it runs and problem() says why.
  bool Claim();
  // From a refused instance: asks the running one to bring its main window to
  // the front, and to open the catalogue at `catalogue` (an absolute path)
  // when one is given. Returns whether it took the request.
  bool ActivateRunning(int timeoutMs = 2000, const QString& catalogue = {});

  const QString& socketPath() const { return socketPath_; }
  const QString& problem() const { return problem_; }

  // $XDG_RUNTIME_DIR when it is a directory of this user closed to others;
  // else <temporary directory>/trackwise-<uid>, made 0700 and checked the
  // same way (a directory of another user, or a link, is refused). Empty
  // when there is none; `why` then says what is wrong.
  static QString PrivateDirectory(QString* why = nullptr);
  static QString DefaultSocketPath(QString* why = nullptr);

 signals:
  // A second instance asked this one to show its main window.
  void activationRequested();
  // ... and to open this catalogue (an absolute path).
  void openRequested(const QString& catalogue);

 private:
  void OnNewConnection();

  QString socketPath_;
  QString problem_;
  QLocalServer server_;
  std::unique_ptr<QLockFile> lock_;
};

// Whether the process at the other end of the connected local socket runs
// as this user.
bool PeerIsThisUser(const QLocalSocket& socket);

}  // namespace trackwise::app
