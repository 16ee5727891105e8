#!/usr/bin/env bash
# Removes an installation of the suite: exactly the files its InstallList.txt
# names, then the listed folders when they are empty, and the uninstall entry
# of its store. Member folders and whatever else the programs made there are
# never listed and stay, with the folder itself.
#
#   uninstall.sh INSTALL_FOLDER
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: uninstall.sh INSTALL_FOLDER" >&2
    exit 2
fi
folder=$(cd -- "$1" && pwd -P)
list=$folder/InstallList.txt
if [ ! -f "$list" ]; then
    echo "uninstall.sh: $folder holds no installation (no InstallList.txt)" >&2
    exit 1
fi

store=$folder/SetupStore
[ -x "$store" ] || store=$here/SetupStore
if [ -x "$store" ] && [ -f "$folder/registry-machine.json" ]; then
    "$store" "$folder/registry-machine.json" delete-key \
        'Software\Microsoft\Windows\CurrentVersion\Uninstall\{0CA6F87D-9583-4A00-BDF9-DB695251EE5C}'
fi

folders=()
while IFS= read -r name; do
    # Only names inside the folder: no absolute paths, no way up.
    case "/$name/" in
        //|*/../*|*/./*|"//"*) echo "  skipped: $name" >&2; continue ;;
    esac
    if [ "${name%/}" != "$name" ]; then
        folders+=("${name%/}")
        continue
    fi
    [ "$name" = InstallList.txt ] && continue
    path=$folder/$name
    if [ -L "$path" ] || [ -f "$path" ]; then
        rm -f -- "$path"
        echo "  removed $name"
    fi
done <"$list"

for name in "${folders[@]}"; do
    path=$folder/$name
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        rmdir -- "$path" 2>/dev/null || echo "  kept $name/ (not empty)"
    fi
done
rm -f -- "$list"
echo "Uninstalled from $folder"
