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
if [ -L "$list" ] || [ ! -f "$list" ]; then
    echo "uninstall.sh: $folder holds no installation (no InstallList.txt)" >&2
    exit 1
fi

refuse() {
    echo "uninstall.sh: $1" >&2
    exit 1
}

# True when an account other than root could change the path: not root's, or
# writable by group or others.
changeable_by_others() {
    local owner mode
    owner=$(stat -c %u -- "$1") && mode=$(stat -c %a -- "$1") || return 0
    [ "$owner" -ne 0 ] || (( 8#$mode & 8#022 ))
}

# Root runs nothing that another account can change: the store tool comes from
# beside this script (the staged build), never from the installed folder.
store=$here/SetupStore
as_root=false
if [ "$(id -u)" -eq 0 ]; then
    as_root=true
    for path in "$here" "$store"; do
        if changeable_by_others "$path"; then
            refuse "$path can be changed by another account; run this as the folder's owner or from the staged build"
        fi
    done
fi

# Run by root, the folder is closed to others while root works in it, so no
# entry can be swapped for a link midway; it is handed back at the end.
if $as_root; then
    folder_owner=$(stat -c %u:%g -- "$folder")
    folder_mode=$(stat -c %a -- "$folder")
    chown -h -- root: "$folder"
    chmod go-w -- "$folder"
    trap 'chown -h -- "$folder_owner" "$folder"; chmod -- "$folder_mode" "$folder"' EXIT
fi

machine_store=$folder/registry-machine.json
if [ -L "$machine_store" ]; then
    echo "  skipped the store: registry-machine.json is a link" >&2
elif [ -x "$store" ] && [ -f "$machine_store" ]; then
    store_owner=$(stat -c %u:%g -- "$machine_store")
    "$store" "$machine_store" delete-key \
        'Software\Microsoft\Windows\CurrentVersion\Uninstall\{0CA6F87D-9583-4A00-BDF9-DB695251EE5C}'
    # The tool writes the store anew: run by root, the new file goes back to
    # whoever owned the old one, whose programs keep their settings in it.
    if $as_root && [ -f "$machine_store" ] && [ ! -L "$machine_store" ]; then
        chown -h -- "$store_owner" "$machine_store"
    fi
fi

# A listed name is one entry of the folder or of a folder in it; what lies
# under a link is never touched.
under_link() {
    local name=$1 parent
    case "$name" in
        */*/*) return 0 ;;
        */*) parent=${name%%/*}; [ -L "$folder/$parent" ] || [ ! -d "$folder/$parent" ] ;;
        *) return 1 ;;
    esac
}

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
    if under_link "$name"; then
        echo "  skipped: $name" >&2
        continue
    fi
    path=$folder/$name
    if [ -L "$path" ] || [ -f "$path" ]; then
        rm -f -- "$path"
        echo "  removed $name"
    fi
done <"$list"

for name in "${folders[@]}"; do
    path=$folder/$name
    case "$name" in
        */*) echo "  skipped: $name/" >&2; continue ;;
    esac
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        rmdir -- "$path" 2>/dev/null || echo "  kept $name/ (not empty)"
    fi
done
rm -f -- "$list"
echo "Uninstalled from $folder"
