#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Quorvane need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config binutils      # compiler, build, nm for the export check
  googletest libgtest-dev libgmock-dev           # unit tests
  libxml2-dev libxslt1-dev                       # the XML document component
  libcurl4-openssl-dev python3-pyftpdlib         # the catalogue update, and its FTP test server
  iproute2 nftables util-linux procps            # test hosts in network namespaces, setpriv, sysctl
  clang libclang-rt-14-dev                       # the fuzz targets (libFuzzer)
  clang-format ninja-build                       # the format check (scripts/check-format.sh), Ninja builds
  libgtk-3-dev libwebkit2gtk-4.1-dev             # the desktop program (its images are drawn with cairo)
  fonts-dejavu-core                              # the face the images are drawn in
  xvfb xauth xdotool                             # the desktop program's tests, on a display of their own
  openbox wmctrl x11-utils                       # ... under a window manager, asked to resize (xprop)
  adwaita-icon-theme                             # the message boxes' icons
  shared-mime-info desktop-file-utils            # the report files' type and the desktop file, installed
  xdg-utils libfile-mimeinfo-perl                # ... and looked up as a file manager would (xdg-mime)
  dbus at-spi2-core gir1.2-atspi-2.0 python3-gi  # the accessibility tree, read as a screen reader would
  librtmp-dev libsrt-openssl-dev                 # the stream checks: RTMP and SRT (HTTP and RTSP are libcurl's)
  ffmpeg openssl                                 # the stream tests: their media and their CA
  nginx-light libnginx-mod-rtmp                  # ... served over HTTP(S) and RTMP
  srt-tools                                      # ... an SRT listener
  gir1.2-gst-rtsp-server-1.0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good  # ... an RTSP server
)
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
as_root apt-get update
DEBIAN_FRONTEND=noninteractive as_root apt-get install -y --no-install-recommends "${packages[@]}"
