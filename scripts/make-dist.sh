#!/bin/bash
# Builds the distribution folder of Corvane from the built programs:
#
#   BUILD_DIR=build bash scripts/make-dist.sh [OUTPUT_FOLDER]
#   BUILD_DIR=build bash scripts/make-dist.sh --list
#
# (OUTPUT_FOLDER defaults to $BUILD_DIR/dist; build first with
# scripts/build.sh.) The folder holds what an install is started from:
#
#   Launch.exe   unpacks Setup.gz beside itself and starts Setup.exe
#   Setup.gz     Setup.exe packed in the gzip format
#   gzip.dll     the packer Launch and Setup load from their folder
#   Install.gzl  the data archive: the program's own files (the programs
#                Corvane and Help.EXE and the libraries from
#                $BUILD_DIR/bin; the help project Help/, the default
#                data folder Data/ and the bitmaps System/ from the
#                sources help/Help, data/default and data/System), never
#                what a run of the built program left in its folder
#                (System/Temp, a hand-over file), each under a flat
#                name, and the task
#                container Setup.itk with the lists that create the
#                folders, copy the files, make the desktop and menu
#                shortcuts, and the version values the Uninstall entry
#                is written with (scripts/setupdata.py writes them)
#
# --list prints the program's files, one a line: the path in the program
# folder, a tab, the file it is taken from.
#
# Install from a writable copy of the folder (the install deletes the
# launcher and, once it has succeeded, the archive): run its Launch.exe.
# The folder is put together aside and renamed in; a failure leaves an
# existing distribution as it was.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-build}"
case "$BUILD_DIR" in /*) BUILD="$BUILD_DIR" ;; *) BUILD="$ROOT/$BUILD_DIR" ;; esac

PROGRAM_DIR="$BUILD/bin"
# The program's own files: path in the program folder, tab, source.
program_files() {
  local f
  for f in Corvane Help.EXE Tallyrec.dll Gaugeon.dll; do
    printf '%s\t%s\n' "$f" "$PROGRAM_DIR/$f"
  done
  for f in "$ROOT"/data/System/*.bmp; do
    printf 'System/%s\t%s\n' "$(basename "$f")" "$f"
  done
  for f in "$ROOT"/data/default/*; do
    printf 'Data/%s\t%s\n' "$(basename "$f")" "$f"
  done
  for f in "$ROOT"/help/Help/*; do
    printf 'Help/%s\t%s\n' "$(basename "$f")" "$f"
  done
}

if [ "${1:-}" = "--list" ]; then
  program_files
  exit 0
fi
OUT="${1:-$BUILD/dist}"

need=("$BUILD/setup/Setup.exe" "$BUILD/setup/gzip.dll" "$BUILD/tools/Launch.exe" "$BUILD/authoring/gzlwrite")
while IFS=$'\t' read -r _ source; do need+=("$source"); done < <(program_files)
for f in "${need[@]}"; do
  if [ ! -e "$f" ]; then
    echo "make-dist: $f is missing; build first (BUILD_DIR=$BUILD_DIR bash scripts/build.sh)" >&2
    exit 1
  fi
done

mkdir -p "$(dirname "$OUT")"
WORK="$(mktemp -d "$(dirname "$OUT")/.dist-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
STAGE="$WORK/stage"
NEW="$WORK/dist"
mkdir -p "$STAGE" "$NEW"

# The program files under flat names (the archive holds no folders), the
# description of the install and the list of archive entries.
program_files > "$WORK/program-files"
python3 - "$WORK/program-files" "$STAGE" <<'PY'
import json, os, shutil, sys

listing, stage = sys.argv[1], sys.argv[2]
sources = {}
with open(listing, encoding="utf-8") as f:
    for line in f:
        rel, source = line.rstrip("\n").split("\t")
        sources[rel] = source
files = sorted(sources, key=lambda rel: (os.path.dirname(rel), os.path.basename(rel)))

folders = {"": 100}
folder_records = [{"id": 100, "folder": "<INSTALL_DIR>"}]
copies = []
entries = []
for rel in files:
    sub = os.path.dirname(rel)
    # Every folder on the way, parents first.
    parts = sub.split("/") if sub else []
    for i in range(1, len(parts) + 1):
        path = "/".join(parts[:i])
        if path not in folders:
            folders[path] = 110 + len(folders)
            folder_records.append({"id": folders[path], "folder": "<INSTALL_DIR>" + path})
    flat = rel.replace("/", "_")
    if flat in entries or flat == "Setup.itk" or len(flat.encode("cp932")) > 63:
        sys.exit("make-dist: no archive name for %s" % rel)
    entries.append(flat)
    shutil.copy2(sources[rel], os.path.join(stage, flat))
    # The shipped data folder is only a template (a first run copies it to
    # the user's own folder), so it is replaced like the programs.
    copies.append({"folder_id": folders[sub], "source": flat,
                   "destination": os.path.basename(rel), "overwrite": 2})

def step(id, title, guide, back="< 戻る(&B)", next="次へ(&N) >"):
    return {"id": id, "title": title, "guide": guide, "back": back, "next": next}

description = {
    "lists": [
        {"file": "atSoftInfo.tmp", "kind": "softinfo", "records": [
            {"id": 1, "name": "CompanyName", "value": "Oxleyforge"},
            {"id": 7, "name": "ProductName", "value": "Corvane"},
            {"id": 8, "name": "ProductVersion", "value": "1.0.0.0"}]},
        {"file": "atCreateFolderTasks.tmp", "kind": "folders", "records": folder_records},
        {"file": "atCopyFileTasks.tmp", "kind": "copy", "records": copies},
        {"file": "atShorcutTasks.tmp", "kind": "shortcuts", "records": [
            {"folder": "<DESKTOP_DIR>", "name": "Corvane.desktop", "target": "<INSTALL_DIR>Corvane",
             "working_folder": "<INSTALL_DIR>", "description": "Corvane メール一斉送信"},
            {"folder": "<PROGRAMS_DIR>", "name": "Corvane.desktop", "target": "<INSTALL_DIR>Corvane",
             "working_folder": "<INSTALL_DIR>", "description": "Corvane メール一斉送信"}]},
        {"file": "atWizStepList.tmp", "kind": "steps", "records": [
            step("PID_WELCOME", "ようこそ", "Corvane インストール・ウィザードを開始します。", back=""),
            step("PID_PATH", "インストールフォルダの設定",
                 "以下のフォルダへソフトウェアをインストールしようとしています。"),
            step("PID_START", "インストールの開始", "インストールをする準備ができました。",
                 next="インストール(&I)"),
            step("PID_INSTALL", "インストール", "インストールしています。", back="", next=""),
            step("PID_ICON", "アイコンの作成", "作成したいアイコンにチェックを入れてください。", back=""),
            step("PID_COMPLETE", "インストールの完了", "インストールが正常に完了しました。", back="", next=""),
            step("PID_FAILURE", "インストールの中断", "インストールを中断しました。", back="", next="")]},
    ],
    "containers": [
        {"file": "Setup.itk", "kind": "itk",
         "install_options": {"default_folder": "<PROGRAMFILES_DIR>Corvane", "offer_start": True,
                             "program": "<INSTALL_DIR>Corvane"},
         "uninstall_options": {},
         "attachments": ["atSoftInfo.tmp", "atCreateFolderTasks.tmp", "atCopyFileTasks.tmp",
                         "atShorcutTasks.tmp", "atWizStepList.tmp"]},
    ],
}
with open(os.path.join(stage, "..", "description.json"), "w", encoding="utf-8") as f:
    json.dump(description, f, ensure_ascii=False, indent=1)
with open(os.path.join(stage, "..", "entries"), "w", encoding="utf-8") as f:
    f.write("\n".join(entries + ["Setup.itk"]) + "\n")
PY

mkdir -p "$WORK/lists"
python3 "$ROOT/scripts/setupdata.py" "$WORK/description.json" "$WORK/lists"
cp "$WORK/lists/Setup.itk" "$STAGE/Setup.itk"

mapfile -t ENTRIES < "$WORK/entries"
(cd "$STAGE" && "$BUILD/authoring/gzlwrite" "$NEW/Install.gzl" "${ENTRIES[@]}")

cp "$BUILD/tools/Launch.exe" "$BUILD/setup/gzip.dll" "$NEW/"
python3 - "$BUILD/setup/Setup.exe" "$NEW/Setup.gz" <<'PY'
import gzip, shutil, sys
with open(sys.argv[1], "rb") as src, gzip.open(sys.argv[2], "wb", compresslevel=9) as dst:
    shutil.copyfileobj(src, dst)
PY
chmod 755 "$NEW/Launch.exe"

# In with the new folder; the old one goes only once the new one is there.
if [ -e "$OUT" ]; then
  mv "$OUT" "$WORK/old"
fi
if ! mv "$NEW" "$OUT"; then
  [ -e "$WORK/old" ] && mv "$WORK/old" "$OUT"
  exit 1
fi
echo "make-dist: $OUT"
ls -l "$OUT"
