#!/usr/bin/python3
"""Writes the installer's data files from a description: the task lists
and data lists of a setup (folders to create, files to copy, shortcuts,
actions, file types, programs to close, paths to remove, version values,
wizard pages, texts), the task container "Setup.itk" and the uninstall
record "Setup.utk".

    setupdata.py DESCRIPTION.json OUTPUT_FOLDER

The description (UTF-8 JSON) holds "lists" and "containers", written in
that order into the output folder, each written aside and renamed in:

  {"lists": [
     {"file": "atCopyFileTasks.tmp", "kind": "copy",
      "records": [{"folder_id": 100, "source": "a.txt",
                   "destination": "a.txt", "overwrite": 2}]},
     {"file": "atLicense.tmp", "kind": "text", "lines": ["..."]}],
   "containers": [
     {"file": "Setup.itk", "kind": "itk",
      "install_options": {"default_folder": "<PROGRAMFILES_DIR>App"},
      "uninstall_options": {},
      "attachments": ["atCopyFileTasks.tmp", "atLicense.tmp"]}]}

List kinds and their record fields (texts are written as Shift_JIS,
zero-terminated; a missing field is empty or zero):
  folders      id, folder                                   268 bytes
  copy         folder_id, source, destination, overwrite    148
  shortcuts    folder, name, target, arguments,
               working_folder, description                  1540
  actions      file, parameters, working_folder             792
  associations extension, type, description, command,
               icon, icon_index                             680
  close        caption, exact (bool), message (0 close, 1 quit)  264
  uninstall    path (or a bare string per record)           260
  softinfo     id, name, label, value, hint                 1032
  steps        id, title, guide, back, next, visited        364
  text         "lines" (each ended by CR LF) or "text", as Shift_JIS
  file         "source": a file whose bytes are copied
Containers: kind "itk" (header: 8 bytes as hex, default zero;
install_options: default_folder, close_programs, offer_start, program,
parameters) or "utk"; both take uninstall_options (kept: 514 bytes as hex,
run_uninstall_program, uninstall_program, parameters, close_programs) and
"attachments": names of files in the output folder, or {"name": ...,
"source": path}, in the order given. Relative source paths are taken
from the description's folder. Anything that does not fit its field, or
an unknown kind or field, is an error (exit status 2, nothing more
written).
"""
import json
import os
import struct
import sys
import tempfile


class DescriptionError(Exception):
    pass


def text_field(value, size, what):
    if value is None:
        value = ""
    if not isinstance(value, str):
        raise DescriptionError("%s: a text is needed" % what)
    try:
        data = value.encode("cp932")
    except UnicodeEncodeError:
        raise DescriptionError("%s: not writable in Shift_JIS: %r" % (what, value))
    if b"\0" in data:
        raise DescriptionError("%s: holds a NUL" % what)
    if len(data) > size - 1:
        raise DescriptionError("%s: %d bytes do not fit a field of %d" % (what, len(data), size))
    return data + b"\0" * (size - len(data))


def int_field(value, fmt, what):
    if value is None:
        value = 0
    if isinstance(value, bool):
        value = int(value)
    if not isinstance(value, int):
        raise DescriptionError("%s: a number is needed" % what)
    try:
        return struct.pack(fmt, value)
    except struct.error:
        raise DescriptionError("%s: %d out of range" % (what, value))


def flag_field(value, what):
    if value is None:
        value = False
    if not isinstance(value, (bool, int)):
        raise DescriptionError("%s: true or false is needed" % what)
    return b"\1" if value else b"\0"


def hex_bytes(value, size, what):
    if value is None:
        return b"\0" * size
    try:
        data = bytes.fromhex(value)
    except (TypeError, ValueError):
        raise DescriptionError("%s: hex bytes are needed" % what)
    if len(data) != size:
        raise DescriptionError("%s: %d bytes are needed, %d given" % (what, size, len(data)))
    return data


def check_fields(record, allowed, what):
    if not isinstance(record, dict):
        raise DescriptionError("%s: an object is needed" % what)
    unknown = sorted(set(record) - set(allowed))
    if unknown:
        raise DescriptionError("%s: unknown field %s" % (what, ", ".join(unknown)))


# Each layout: (record size, fields in file order). A field is (name, kind,
# size) where kind is "text", "i32", "i16", "flag" or "zero" (bytes the
# reader ignores, written as zero); every record ends with a 4-byte link,
# written as zero.
LAYOUTS = {
    "folders": (268, [("id", "i32", 4), ("folder", "text", 260)]),
    "copy": (148, [("folder_id", "i32", 4), ("source", "text", 64), ("destination", "text", 64),
                   (None, "zero", 8), ("overwrite", "i16", 2), (None, "zero", 2)]),
    "shortcuts": (1540, [("folder", "text", 256), ("name", "text", 256), ("target", "text", 256),
                         ("arguments", "text", 256), ("working_folder", "text", 256),
                         ("description", "text", 256)]),
    "actions": (792, [(None, "zero", 16), ("file", "text", 256), ("parameters", "text", 256),
                      ("working_folder", "text", 256), (None, "zero", 4)]),
    "associations": (680, [("extension", "text", 32), ("type", "text", 64), ("description", "text", 64),
                           ("command", "text", 256), ("icon", "text", 256), ("icon_index", "i16", 2),
                           (None, "zero", 2)]),
    "close": (264, [("caption", "text", 256), ("exact", "flag", 1), (None, "zero", 1),
                    ("message", "i16", 2)]),
    "uninstall": (260, [("path", "text", 256)]),
    "softinfo": (1032, [("id", "i16", 2), ("name", "text", 256), ("label", "text", 256),
                        ("value", "text", 256), ("hint", "text", 256), (None, "zero", 2)]),
}

# Wizard page records: no link, the layout of the wizard's step-list file.
STEP_FIELDS = [("id", "text", 32), ("title", "text", 128), ("guide", "text", 128), ("back", "text", 32),
               ("next", "text", 32), ("visited", "flag", 1), (None, "zero", 11)]
STEP_SIZE = 364


def pack_fields(record, fields, what):
    out = b""
    for name, kind, size in fields:
        value = record.get(name) if name else None
        where = "%s.%s" % (what, name)
        if kind == "text":
            out += text_field(value, size, where)
        elif kind == "i32":
            out += int_field(value, "<i", where)
        elif kind == "i16":
            out += int_field(value, "<h", where)
        elif kind == "flag":
            out += flag_field(value, where)
        else:
            out += b"\0" * size
    return out


def pack_list(entry, base, what):
    kind = entry.get("kind")
    if kind in LAYOUTS:
        check_fields(entry, ["file", "kind", "records"], what)
        size, fields = LAYOUTS[kind]
        names = [f[0] for f in fields if f[0]]
        out = b""
        for i, record in enumerate(entry.get("records", [])):
            where = "%s record %d" % (what, i)
            if kind == "uninstall" and isinstance(record, str):
                record = {"path": record}
            check_fields(record, names, where)
            data = pack_fields(record, fields, where) + b"\0\0\0\0"
            assert len(data) == size, (kind, len(data))
            out += data
        return out
    if kind == "steps":
        check_fields(entry, ["file", "kind", "records"], what)
        out = b""
        for i, record in enumerate(entry.get("records", [])):
            where = "%s record %d" % (what, i)
            check_fields(record, [f[0] for f in STEP_FIELDS if f[0]], where)
            data = pack_fields(record, STEP_FIELDS, where)
            assert len(data) == STEP_SIZE
            out += data
        return out
    if kind == "text":
        check_fields(entry, ["file", "kind", "lines", "text"], what)
        if "lines" in entry:
            text = "".join(line + "\r\n" for line in entry["lines"])
        else:
            text = entry.get("text", "")
        try:
            return text.encode("cp932")
        except UnicodeEncodeError:
            raise DescriptionError("%s: not writable in Shift_JIS" % what)
    if kind == "file":
        check_fields(entry, ["file", "kind", "source"], what)
        return read_source(entry.get("source"), base, what)
    raise DescriptionError("%s: unknown kind %r" % (what, kind))


def read_source(source, base, what):
    if not isinstance(source, str) or not source:
        raise DescriptionError("%s: a source path is needed" % what)
    path = source if os.path.isabs(source) else os.path.join(base, source)
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        raise DescriptionError("%s: %s: %s" % (what, path, e.strerror))


def plain_name(name, what):
    if not isinstance(name, str) or not name or name in (".", "..") or "/" in name or "\\" in name:
        raise DescriptionError("%s: %r is not a plain file name" % (what, name))
    return name


def pack_install_options(options, what):
    options = options or {}
    check_fields(options, ["default_folder", "close_programs", "offer_start", "program", "parameters"], what)
    out = text_field(options.get("default_folder"), 256, what + ".default_folder")
    out += flag_field(options.get("close_programs"), what + ".close_programs")
    out += flag_field(options.get("offer_start"), what + ".offer_start")
    out += text_field(options.get("program"), 256, what + ".program")
    out += text_field(options.get("parameters"), 256, what + ".parameters")
    assert len(out) == 770
    return out


def pack_uninstall_options(options, what):
    options = options or {}
    check_fields(options, ["kept", "run_uninstall_program", "uninstall_program", "parameters",
                           "close_programs"], what)
    out = hex_bytes(options.get("kept"), 514, what + ".kept")
    out += flag_field(options.get("run_uninstall_program"), what + ".run_uninstall_program")
    out += text_field(options.get("uninstall_program"), 256, what + ".uninstall_program")
    out += text_field(options.get("parameters"), 256, what + ".parameters")
    out += flag_field(options.get("close_programs"), what + ".close_programs")
    assert len(out) == 1028
    return out


def pack_container(entry, base, outdir, what):
    kind = entry.get("kind")
    if kind == "itk":
        check_fields(entry, ["file", "kind", "header", "install_options", "uninstall_options", "attachments"], what)
        out = hex_bytes(entry.get("header"), 8, what + ".header")
        out += pack_install_options(entry.get("install_options"), what + ".install_options")
    elif kind == "utk":
        check_fields(entry, ["file", "kind", "uninstall_options", "attachments"], what)
        out = b"UT" + b"\0" * 6
    else:
        raise DescriptionError("%s: unknown kind %r" % (what, kind))
    out += pack_uninstall_options(entry.get("uninstall_options"), what + ".uninstall_options")
    for i, attachment in enumerate(entry.get("attachments", [])):
        where = "%s attachment %d" % (what, i)
        if isinstance(attachment, str):
            name = plain_name(attachment, where)
            data = read_source(os.path.join(outdir, name), base, where)
        else:
            check_fields(attachment, ["name", "source"], where)
            name = plain_name(attachment.get("name"), where)
            data = read_source(attachment.get("source"), base, where)
        out += text_field(name, 32, where + ".name") + struct.pack("<i", len(data)) + data
    return out


def write_aside(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        if os.path.exists(temp):
            os.unlink(temp)
        raise


def build(description, base, outdir):
    """The files of the description as (name, bytes), lists first. Containers
    take their attachments from the lists built here or the output folder."""
    if not isinstance(description, dict):
        raise DescriptionError("the description must be an object")
    check_fields(description, ["lists", "containers"], "description")
    files = []
    for i, entry in enumerate(description.get("lists", [])):
        what = "list %d" % i
        if not isinstance(entry, dict):
            raise DescriptionError("%s: an object is needed" % what)
        name = plain_name(entry.get("file"), what + ".file")
        files.append((name, pack_list(entry, base, what + " (" + name + ")")))
    return files


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: setupdata.py DESCRIPTION.json OUTPUT_FOLDER\n")
        return 2
    source, outdir = argv[1], argv[2]
    try:
        with open(source, encoding="utf-8") as f:
            description = json.load(f)
    except (OSError, ValueError) as e:
        sys.stderr.write("setupdata.py: %s: %s\n" % (source, e))
        return 2
    base = os.path.dirname(os.path.abspath(source))
    try:
        if not os.path.isdir(outdir):
            raise DescriptionError("%s: no such folder" % outdir)
        lists = build(description, base, outdir)
        # Every list is packed before anything is written; containers read
        # the lists from the folder, so the lists go first.
        containers = description.get("containers", [])
        for i, entry in enumerate(containers):
            if not isinstance(entry, dict):
                raise DescriptionError("container %d: an object is needed" % i)
            plain_name(entry.get("file"), "container %d.file" % i)
        for name, data in lists:
            write_aside(os.path.join(outdir, name), data)
        for i, entry in enumerate(containers):
            name = entry["file"]
            data = pack_container(entry, base, outdir, "container %d (%s)" % (i, name))
            write_aside(os.path.join(outdir, name), data)
    except DescriptionError as e:
        sys.stderr.write("setupdata.py: %s\n" % e)
        return 2
    except OSError as e:
        sys.stderr.write("setupdata.py: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
