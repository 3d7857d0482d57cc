// SPDX-License-Identifier: MIT
// The desktops the program is driven on: a bare X server, a classic window manager (openbox),
// and GNOME's and KDE's Wayland compositors (mutter, kwin), with the program as an X client of
// their Xwayland.
#pragma once

#include "dbus_remote_desktop.h"
#include "desktop_daemon.h"
#include "posix_scratch.h"
#include "x11_client.h"
#include "x11_xvfb.h"

#include <memory>
#include <optional>
#include <string>

namespace desktop {

enum class Kind { Bare, Openbox, Gnome, Kde };

// "bare", "openbox", "gnome" or "kde".
std::string nameOf(Kind kind);
std::optional<Kind> kindNamed(const std::string& name);

// Owns one desktop, started in this process's private namespaces and fully stopped when this
// is destroyed: an Xvfb of 1024 x 768 and, but for the bare desktop, the window manager or the
// compositor (with its own D-Bus session bus and Xwayland) on it. GNOME's needs no Xvfb: mutter
// runs headless, on a virtual monitor of 1024 x 768, and takes its input through its remote
// desktop interface. Throws with the reason if the desktop cannot start.
class Desktop {
  public:
    explicit Desktop(Kind kind);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Kind kind() const { return kind_; }
    // The X display that the program connects to: the Xvfb, or the compositor's Xwayland.
    const std::string& display() const { return display_; }
    const InputRoute& input() const { return input_; }
    // What the program's environment needs besides DISPLAY (mutter's Xwayland cookie).
    const std::vector<std::string>& programEnvironment() const { return programEnvironment_; }
    // True where a window manager decorates, moves and closes windows.
    bool managed() const { return kind_ != Kind::Bare; }
    // True where a Wayland compositor sits between the input and the program.
    bool composited() const { return kind_ == Kind::Gnome || kind_ == Kind::Kde; }
    // A fresh directory that lives as long as the desktop.
    const ScratchDirectory& scratch() const { return scratch_; }

  private:
    void start();
    void stop();
    void startCompositor(const std::vector<std::string>& argv, std::vector<std::string> env);

    Kind kind_;
    ScratchDirectory scratch_;
    std::optional<Xvfb> server_;
    std::optional<Daemon> manager_;
    std::unique_ptr<RemoteDesktop> remote_;
    std::string display_;
    InputRoute input_;
    std::vector<std::string> programEnvironment_;
};

} // namespace desktop
