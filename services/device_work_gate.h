// DeviceWorkGate: one device command at a time in the whole program. While the device link waits for the device it
// serves the windows (its pump hook runs the event loop), so a menu item, a toolbar button, a function key or a
// window's button can be clicked in the middle of a connection, a write or a download. A command that talks to the
// device must not run inside that work: it waits until the work has ended, or it is refused, and the user is told
// which. Commands that leave the device alone (help, About, arranging windows) do not pass through here.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class DeviceWorkGate {
 public:
  // The one gate of the process (the device link is one too).
  static DeviceWorkGate& Instance();

  DeviceWorkGate() = default;
  DeviceWorkGate(const DeviceWorkGate&) = delete;
  DeviceWorkGate& operator=(const DeviceWorkGate&) = delete;

  // Device work in progress while it lives; work started inside other work nests.
  class Work {
   public:
    Work() : Work(Instance()) {}
    explicit Work(DeviceWorkGate& gate) : m_gate(gate) { m_gate.Begin(); }
    ~Work() { m_gate.End(); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

   private:
    DeviceWorkGate& m_gate;
  };

  [[nodiscard]] bool Busy() const { return m_depth > 0; }

  enum class Outcome { Ran, Held, Dropped, Refused };
  // Runs `command` at once, as device work, when no device work runs. Otherwise: a second click on the command that
  // runs, or on the one already waiting, is dropped (a double click); one other command waits and runs from the
  // event loop once the work has ended (unless `context` is gone by then); any further command is refused. `name`
  // tells the two apart and is what the user reads; a caption may be passed as it stands (see DisplayName).
  Outcome Run(const QString& name, QObject* context, std::function<void()> command);

  // The command as the user reads it: a caption without its mnemonic marks and its trailing dots.
  [[nodiscard]] static QString DisplayName(const QString& caption);

  // Where the program says that a command waits or was refused (the main window's status bar); an empty text takes
  // the word back once the waiting command has run.
  using Notice = std::function<void(const QString& text)>;
  void SetNotice(Notice notice) { m_notice = std::move(notice); }
  // Runs each time the outermost work has ended (the device connection takes up the port events it put off meanwhile,
  // and the main window a close).
  void SetIdleHook(std::function<void()> hook) { m_idle = std::move(hook); }
  // Both for `owner` (the device connection), replacing any an earlier owner set. ReleaseHooks(owner) takes them back
  // only while they are still that owner's: an owner that goes after a newer one was made leaves the newer one's.
  void SetHooks(const void* owner, Notice notice, std::function<void()> idle) {
    m_hooksOwner = owner;
    m_notice = std::move(notice);
    m_idle = std::move(idle);
  }
  void ReleaseHooks(const void* owner) {
    if (owner != m_hooksOwner) return;
    m_hooksOwner = nullptr;
    m_notice = {};
    m_idle = {};
  }

  // The texts said (from the message table), for `name`.
  [[nodiscard]] static QString WaitingText(const QString& name);
  [[nodiscard]] static QString RefusedText(const QString& name);

 private:
  void Begin() { ++m_depth; }
  void End();
  void Say(const QString& text) const;
  void DiscardHeld();

  int m_depth = 0;
  // The command run through the gate that is on the stack, if any; work begun outside Run() has none, and is not
  // mistaken for a command without a name.
  std::optional<QString> m_running;
  struct Held {
    QString name;
    QPointer<QObject> context;
    std::function<void()> command;
  };
  std::optional<Held> m_held;
  bool m_runScheduled = false;
  QObject m_timers;  // carries the queued run of the held command; goes with the gate
  Notice m_notice;
  std::function<void()> m_idle;
  const void* m_hooksOwner = nullptr;
};
