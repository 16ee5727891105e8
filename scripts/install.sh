#!/usr/bin/env bash
# Installs the suite: copies the staged program folder into the install folder,
# lists what it put there (InstallList.txt, for uninstall.sh) and writes the
# uninstall entry into the installed folder's store with the staged store tool.
#
#   install.sh [--log FILE] [INSTALL_FOLDER]
#
# The program folder is taken from beside this script when the programs are
# there (the staged folder), otherwise from build/program of the source tree.
# Through sudo, the folder defaults to /opt/Kolm-DB and is given to the user
# who ran sudo, since the programs write into it (member folders, the updater);
# without root it defaults to ~/.local/share/Kolm-DB. The folder is recorded as
# the user's setting InstallFolder, where the reinstaller and Norvik look.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
log=
folder=
while [ $# -gt 0 ]; do
    case "$1" in
        --log) log=${2:?--log needs a file}; shift 2 ;;
        --) shift; folder=${1:-}; break ;;
        -*) echo "usage: install.sh [--log FILE] [INSTALL_FOLDER]" >&2; exit 2 ;;
        *) folder=$1; shift ;;
    esac
done
if [ -n "$log" ]; then
    exec >"$log" 2>&1
fi

if [ -x "$here/DVKolmDB" ]; then
    source_folder=$here
else
    source_folder=$(cd "$here/.." && pwd)/build/program
fi
if [ ! -x "$source_folder/DVKolmDB" ] || [ ! -x "$source_folder/SetupStore" ]; then
    echo "install.sh: no built program folder at $source_folder (build first: bash scripts/build.sh)" >&2
    exit 1
fi

# Whose installation this is.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    owner=$SUDO_USER
    owner_home=$(getent passwd "$owner" | cut -d: -f6)
elif [ "$(id -u)" -eq 0 ]; then
    owner=root
    owner_home=$HOME
else
    owner=$(id -un)
    owner_home=$HOME
fi
if [ -z "$folder" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        folder=/opt/Kolm-DB
    else
        folder=$owner_home/.local/share/Kolm-DB
    fi
fi
case "$folder" in
    /*) ;;
    *) folder=$(pwd)/$folder ;;
esac
# "name/" would name what a link there points to.
while [ "$folder" != / ] && [ "${folder%/}" != "$folder" ]; do
    folder=${folder%/}
done

refuse() {
    echo "install.sh: $1" >&2
    exit 1
}

# Run by root for another account, the folder is handed to that account at
# the end. Root follows nothing that account could have put in its way: the
# folder named must not be a link, no folder above it (as named and as its
# links resolve) may be one that account can change, and the folder is
# handed over only when root makes it now or the account owns it already.
as_root_for_owner=false
if [ "$(id -u)" -eq 0 ] && [ "$owner" != root ]; then
    as_root_for_owner=true
    owner_uid=$(id -u -- "$owner")
    owner_groups=" $(id -G -- "$owner") "
    # True when the account can change the entry (a link is judged by its
    # owner alone; its folder is judged on its own).
    changeable_by_owner() {
        local uid gid mode
        read -r uid gid mode < <(stat -c '%u %g %a' -- "$1") || return 0
        [ "$uid" = "$owner_uid" ] && return 0
        [ -L "$1" ] && return 1
        # With the sticky bit nobody but their owners replaces the entries.
        (( 8#$mode & 8#1000 )) && return 1
        (( 8#$mode & 8#002 )) && return 0
        (( 8#$mode & 8#020 )) && [[ $owner_groups == *" $gid "* ]] && return 0
        return 1
    }
    # Each existing folder from / down to the path's parent.
    check_folders_above() {
        local path=$1 above=
        local -a parts
        IFS=/ read -r -a parts <<<"${path#/}"
        unset 'parts[${#parts[@]}-1]'
        for part in "${parts[@]}"; do
            [ -n "$part" ] || continue
            above=$above/$part
            [ -e "$above" ] || [ -L "$above" ] || return 0
            if changeable_by_owner "$above"; then
                refuse "$above can be changed by $owner; run this as $owner or choose a folder only root can change above it"
            fi
        done
    }
    if [ -L "$folder" ]; then
        refuse "$folder is a link; name the folder itself"
    fi
    check_folders_above "$folder"
    check_folders_above "$(realpath -m -- "$folder")"
    if [ -e "$folder" ]; then
        if [ ! -d "$folder" ]; then
            refuse "$folder is not a folder"
        fi
        if [ "$(stat -c %u -- "$folder")" != "$owner_uid" ]; then
            refuse "$folder exists and is not $owner's; it is not handed over"
        fi
    fi
fi
mkdir -p -- "$folder"
folder=$(cd "$folder" && pwd -P)
if [ "$folder" = "$(cd "$source_folder" && pwd -P)" ]; then
    echo "install.sh: the install folder is the program folder itself: $folder" >&2
    exit 1
fi
echo "Installing from $source_folder into $folder"

# Run by root for another account, the folder is that account's: nothing in
# it is followed or trusted. While root works, the folder is root's and
# closed to others, so no entry can be swapped for a link midway; it is
# handed back at the end, also when the install fails.
if $as_root_for_owner; then
    folder_mode=$(stat -c %a -- "$folder")
    chown -h -- root: "$folder"
    chmod go-w -- "$folder"
fi
hand_back() {
    if $as_root_for_owner; then
        chown -h -- "$owner": "$folder"
        chmod -- "$folder_mode" "$folder"
    fi
}
# A run stopped midway hands back what it had copied so far, each entry
# without following a link.
hand_back_copied() {
    if $as_root_for_owner && [ -f "$copied_list" ] && [ ! -L "$copied_list" ]; then
        while IFS= read -r name; do
            chown -h -- "$owner": "$folder/${name%/}" || true
        done <"$copied_list"
    fi
}

list=$folder/InstallList.txt
new_list=$(mktemp "$folder/.InstallList.XXXXXX")
copied_list=$new_list
trap 'hand_back_copied; rm -f -- "$new_list"; hand_back' EXIT

# Each file goes in under a temporary name and is then renamed into place, so
# a program of the suite that is running keeps its old file intact. The rename
# replaces a link standing under the name; it never writes through one.
install_file() {
    local from=$1 name=$2
    local to=$folder/$name
    local tmp
    tmp=$(mktemp "$(dirname -- "$to")/.install.XXXXXX")
    cp --preserve=mode,timestamps -- "$from" "$tmp"
    mv -f -T -- "$tmp" "$to"
    printf '%s\n' "$name" >>"$new_list"
    echo "  $name"
}

# The list names what this install copies, never what an earlier list said.
# Shipped: the files at the top of the program folder and its picture and
# voice folders. Not shipped: what a run of the programs left in the staged
# folder (its store, lock, logs, seed database, member folders) and the tools
# of the installation medium (this script and the reinstaller).
for path in "$source_folder"/* "$source_folder"/.[!.]*; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    name=${path##*/}
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        case "$name" in
            BMP|wave) ;;
            *) continue ;;
        esac
        if [ -L "$folder/$name" ]; then
            refuse "$folder/$name is a link; nothing is installed through it"
        fi
        if [ -e "$folder/$name" ] && [ ! -d "$folder/$name" ]; then
            refuse "$folder/$name is not a folder"
        fi
        mkdir -p -- "$folder/$name"
        if $as_root_for_owner; then
            chown -h -- root: "$folder/$name"
            chmod go-w -- "$folder/$name"
        fi
        printf '%s/\n' "$name" >>"$new_list"
        while IFS= read -r -d '' file; do
            install_file "$file" "$name/${file#"$path"/}"
        done < <(find "$path" -mindepth 1 -maxdepth 1 -type f -print0)
        continue
    fi
    [ -f "$path" ] && [ ! -L "$path" ] || continue
    case "$name" in
        # The template database and the master list ship; other databases
        # (the seed, dated copies) and text files (version, hand-over and log
        # files) are made by the programs.
        Kolm-DB_ORG.MDB|TMaster.txt) ;;
        *.[Mm][Dd][Bb]|*.txt|*.log|*.lock|registry-machine.json*) continue ;;
        install.sh|Setup_DVKolmDB_V1_Uninstall) continue ;;
        # What a version-up run in the staged folder left: its journal (and
        # the journal's temporary name), its next executable and its backups
        # belong to that folder alone.
        DVKolmDBVerUp.journal|DVKolmDBVerUp.new|.DVKolmDBVerUp*|.install.*) continue ;;
    esac
    install_file "$path" "$name"
done

# Every file of the suite is now the one this install put there: a journal
# that a cut version-up run left would only put older ones back, the
# version-up program that an earlier update left beside its own would take
# the place of the one installed now the next time the tool window swaps it
# in, and the version-up program's record of the version it installed no
# longer holds.
for left in DVKolmDBVerUp.journal DVKolmDBVerUp.new VersionKolmDBVerUp.txt; do
    if [ -L "$folder/$left" ] || [ -f "$folder/$left" ]; then
        rm -f -- "$folder/$left"
    fi
done

sort -u -o "$new_list" -- "$new_list"
printf 'InstallList.txt\n' >>"$new_list"
mv -f -T -- "$new_list" "$list"
copied_list=$list

# The store tool of the staged build this script came with, never the
# installed folder's copy.
store=$source_folder/SetupStore
machine_store=$folder/registry-machine.json
if [ -L "$machine_store" ] || { [ -e "$machine_store" ] && [ ! -f "$machine_store" ]; }; then
    refuse "$machine_store is not a plain file"
fi
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\{0CA6F87D-9583-4A00-BDF9-DB695251EE5C}'
"$store" "$machine_store" set "$uninstall_key" DisplayName 'Kolm-Chart-DB Ver.1'
"$store" "$machine_store" set "$uninstall_key" UninstallString "\"$folder/uninstall.sh\" \"$folder\""

# The user's own store: where the reinstaller and Norvik find the installation.
if $as_root_for_owner; then
    # Exactly the entries listed, each without following a link.
    while IFS= read -r name; do
        chown -h -- "$owner": "$folder/${name%/}"
    done <"$list"
    chown -h -- "$owner": "$machine_store"
    trap - EXIT
    hand_back
    user_store=$owner_home/.config/Kolm-DB/registry-user.json
    runuser -u "$owner" -- "$store" "$user_store" set 'Software\Kolm-DB\Settings' InstallFolder "$folder" \
        || echo "install.sh: the setting InstallFolder could not be written for $owner ($user_store)" >&2
else
    trap - EXIT
    user_store=${XDG_CONFIG_HOME:-$HOME/.config}/Kolm-DB/registry-user.json
    "$store" "$user_store" set 'Software\Kolm-DB\Settings' InstallFolder "$folder"
fi
echo "Installed into $folder"
