#!/bin/sh
# Installs the Debian packages the build and the tests need, and nothing that is
# already there. Safe to run any number of times.
#   tools/install-deps.sh            build and test dependencies (exiftool, lame,
#                                    flac, mkvmerge and unzip: the deep-scan tests
#                                    make and open files with them; xdg-open and
#                                    zenity: the desktop's opener and folder chooser)
#   tools/install-deps.sh --fixtures also the tools that rebuild the test images
#   tools/install-deps.sh --bench    also the tools the benchmarks compare against and
#                                    make their images with
set -eu

packages="g++ cmake ninja-build ccache pkg-config xz-utils libcurl4-openssl-dev
  libgtest-dev libgmock-dev
  libjsoncpp-dev libsqlite3-dev libsqlitecpp-dev
  zlib1g-dev libminizip-dev librlottie-dev libssl-dev
  libcairo2-dev libpng-dev tzdata python3 libblkid-dev libmount-dev libudev-dev
  libpango1.0-dev libfontconfig-dev librsvg2-dev libpugixml-dev libjpeg-dev libgif-dev
  fonts-dejavu-core fonts-wqy-microhei
  libx11-dev libxext-dev libxrandr-dev libxtst-dev libxres-dev xvfb xclip xcompmgr
  libatk1.0-dev libatk-bridge2.0-dev libatspi2.0-dev libdbus-1-dev at-spi2-core dbus-daemon
  clang clang-tidy-14 clang-format libclang-rt-14-dev lld
  libarchive-dev 7zip libmspack-dev gcab osslsigncode
  libreoffice-core-nogui libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  libpoppler-cpp-dev poppler-utils
  libimage-exiftool-perl lame flac mkvtoolnix unzip
  libglib2.0-dev gsettings-desktop-schemas
  xdg-utils zenity librsvg2-bin
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev"

for arg in "$@"; do
  case "$arg" in
    --fixtures) packages="$packages ntfs-3g dosfstools mtools exfatprogs exfat-fuse fuse3 attr python3 imagemagick
      sox flac lame ffmpeg mkvtoolnix zip 7zip gcab sqlite3 ghostscript bzip2 libreoffice-draw-nogui" ;;
    --bench) packages="$packages sleuthkit ntfs-3g time python3 bc testdisk dosfstools mtools imagemagick ghostscript python3-gi gir1.2-gtk-3.0" ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

sudo=""
if [ "$(id -u)" != 0 ]; then
  sudo="sudo"
fi
echo "installing:$missing"
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
