#!/usr/bin/python3
"""Whole-program runs about the pupils' record on the disk: several copies writing one file,
the program ended from outside, names that are not plain words, a nameless pupil after a named
one, a full disk. Each run starts its own X servers and games and cleans up.

    record_scenarios.py <scenario> --prefix <install prefix> --artifacts <folder> --source <tree>

The results files are read as the teacher would: gnumeric's ssconvert, and LibreOffice's
soffice for the awkward worksheet name.
"""

import contextlib
import errno
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
import zipfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tirlan_e2e as e2e  # noqa: E402
import scenarios as sc  # noqa: E402
from tirlan_e2e import check, log  # noqa: E402

START_ROW = sc.RECORD_ROWS["start"]
# The exit dialog's box lies at (332, 200)-(468, 400); its buttons are 110 x 46.
EXIT_RETRY_BUTTON = (332 + 10 + 55, 200 + 20 + 23)
EXIT_CANCEL_BUTTON = (332 + 10 + 55, 200 + 140 + 23)
SPREADSHEET_NS = "urn:schemas-microsoft-com:office:spreadsheet"
ODS_TABLE_NS = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
ODS_TEXT_NS = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
# What no worksheet name may hold.
FORBIDDEN_IN_SHEET_NAMES = set(":\\/?*[]")


# ---- helpers ---------------------------------------------------------------------------------

def begin_exercise(session, table, pieces):
    """Esc skips the instruction: the exercise begins (its start row is recorded) and the
    game shows."""
    time.sleep(1.0)
    session.key("Escape")
    sc.wait_for_game(session, pieces, table)


def retry_from_exit_dialog(session):
    """F12, then the exit dialog's Retry: the run ends and the start screen comes back."""
    session.move(60, 560)
    session.key("F12")
    sc.wait_for_screen(session, "exit-dialog", timeout=10)
    session.click(*EXIT_RETRY_BUTTON)
    log("Retry in the exit dialog")


def worksheet_names(path):
    """The ss:Name of every worksheet, as the file holds them."""
    root = ET.parse(path).getroot()
    return [sheet.get("{%s}Name" % SPREADSHEET_NS)
            for sheet in root.iter("{%s}Worksheet" % SPREADSHEET_NS)]


def check_one_start_row(sheets, sheet, started):
    """The worksheet holds exactly one start row, with the time of this run."""
    rows = sc.record_rows(sheets, sheet)
    count = len(rows.get(START_ROW, []))
    check(count == 1, "worksheet %r holds %d start rows, expected 1: %s" % (sheet, count, rows))
    sc.check_start_row(rows, started)


def xdotool_each(sessions, *command):
    """The same xdotool command on every session's display, all started before any is waited
    for, so that the games get it at nearly one moment."""
    runs = [subprocess.Popen(["xdotool", *map(str, command)], env=s.env()) for s in sessions]
    for run in runs:
        check(run.wait(20) == 0, "xdotool %s failed" % " ".join(map(str, command)))


def close_together(by_keys, by_signal):
    """Alt+F4 (through XTest) to each session of `by_keys` and SIGTERM to each game of
    `by_signal`, one after the other in a tight loop. Returns the seconds from the first to
    the last."""
    keyboards = [e2e.XTestKeys(s) for s in by_keys]
    try:
        chords = [k.keycodes("Alt_L", "F4") for k in keyboards]
        first = time.monotonic()
        for keyboard, chord in zip(keyboards, chords):
            keyboard.press(chord)
        for s in by_signal:
            os.kill(s.game.pid, signal.SIGTERM)
        last = time.monotonic()
        time.sleep(0.05)
        for keyboard, chord in zip(keyboards, chords):
            keyboard.release(chord)
    finally:
        for keyboard in keyboards:
            keyboard.close()
    return last - first


# ---- several copies, one file ----------------------------------------------------------------

COPIES = ["Петя Иванов", "Маша", "Коля", "Даша", "Ваня"]


def scenario_five_copies(args):
    """Five copies of the game write one results folder: three find it as their data folder,
    two through TIRLAN_RESULTS_DIR. Five pupils start together (their start rows are saved at
    one moment) and the five copies are closed within 0.1 s, three with Alt+F4 and two with
    SIGTERM; the workbook holds five worksheets, each with its one start row."""
    table = e2e.read_levels(args.source)
    pieces = e2e.load_pieces(args.source, table, 0)
    root = os.path.join(args.artifacts, "five-copies")
    shutil.rmtree(root, ignore_errors=True)
    shared_data = os.path.join(root, "shared-data")
    os.makedirs(shared_data)
    folder = os.path.join(shared_data, "TUVO")
    with contextlib.ExitStack() as stack:
        sessions = []
        for number, name in enumerate(COPIES):
            env = {"TIRLAN_RESULTS_DIR": folder} if number >= 3 else None
            s = stack.enter_context(e2e.Session("five-copies/%d" % (number + 1), args.prefix,
                                                args.artifacts, (800, 600), env=env))
            if number < 3:
                s.data_home = shared_data
            sc.open_pupil_run(s, name, enter=False)
            sessions.append(s)
        xdotool_each(sessions, "key", "Return")
        started = time.time()
        time.sleep(1.0)
        xdotool_each(sessions, "key", "Escape")
        for s in sessions:
            sc.wait_for_game(s, pieces, table)
        log("five pupils in the game")
        spread = close_together(sessions[:3], sessions[3:])
        log("five closes delivered within %.3f s" % spread)
        check(spread < 0.1, "the five closes took %.3f s, not within 0.1 s" % spread)
        for number, s in enumerate(sessions):
            status = s.wait_exit(15)
            check(status == 0, "copy %d exited with status %s" % (number + 1, status))
        log("all five exited with status 0")

        path = os.path.join(folder, e2e.TITLE + ".xls")
        names = worksheet_names(path)
        check(sorted(names) == sorted(COPIES), "the file holds the worksheets %s, expected %s"
              % (names, COPIES))
        sheets = sc.read_record(sessions[0], path)
        check(sorted(sheets) == sorted(COPIES), "ssconvert reads the worksheets %s" % list(sheets))
        for name in COPIES:
            check_one_start_row(sheets, name, started)
        log("five worksheets, one start row each:", ", ".join(names))


# ---- ended from outside ----------------------------------------------------------------------

def scenario_ended_from_outside(args):
    """Three pupils' runs, each ended from outside after the first drag: SIGHUP (a logout: the
    program ends as its own close does, status 0), SIGKILL, and the X server killed (a
    shutdown). Each results file holds the pupil's one start row."""
    table = e2e.read_levels(args.source)
    pieces = e2e.load_pieces(args.source, table, 0)
    with contextlib.ExitStack() as stack:
        runs = []
        for ending in ("sighup", "sigkill", "x-killed"):
            s = stack.enter_context(e2e.Session("ended-by-" + ending, args.prefix, args.artifacts,
                                                (800, 600)))
            runs.append((ending, s, sc.open_pupil_run(s)))
        for _, s, _ in runs:
            time.sleep(0.3)
            s.key("Escape")
        for _, s, _ in runs:
            sc.one_snapping_drag(s, table, pieces)

        for ending, s, _ in runs:
            if ending == "sighup":
                os.kill(s.game.pid, signal.SIGHUP)
                status = s.wait_exit(15)
                check(status == 0, "after SIGHUP the game exited with status %s, expected 0" % status)
            elif ending == "sigkill":
                os.kill(s.game.pid, signal.SIGKILL)
                status = s.wait_exit(15)
                check(status == -signal.SIGKILL, "SIGKILL did not end the game (status %s)" % status)
            else:
                os.killpg(s.xvfb.pid, signal.SIGKILL)
                s.xvfb.wait()
                status = s.wait_exit(15)
                check(status is not None, "the game still runs 15 s after its X server was killed")
            log("ended by %s: exit status %s" % (ending, status))

        for ending, s, started in runs:
            sheets = sc.read_record(s)
            check(list(sheets) == [sc.PUPIL], "after %s the file holds the worksheets %s"
                  % (ending, list(sheets)))
            check_one_start_row(sheets, sc.PUPIL, started)
            log("ended by %s: the start row is in the file" % ending)


# ---- names -----------------------------------------------------------------------------------

def scenario_name_letter_case(args):
    """"anna", then "Anna" in a second run of the game in the same home: one worksheet holds
    the start rows of both runs (spreadsheet programs take such names for one sheet)."""
    table = e2e.read_levels(args.source)
    pieces = e2e.load_pieces(args.source, table, 0)
    with e2e.Session("name-letter-case", args.prefix, args.artifacts, (800, 600)) as s:
        starts = []
        for name in ("anna", "Anna"):
            starts.append(sc.open_pupil_run(s, name, layout="us"))
            begin_exercise(s, table, pieces)
            sc.exit_with_alt_f4(s)
        names = worksheet_names(sc.results_file(s))
        check(names == ["anna"], "the file holds the worksheets %s, expected only 'anna'" % names)
        sheets = sc.read_record(s)
        rows = sc.record_rows(sheets, "anna")
        log("worksheet anna:", rows)
        count = len(rows.get(START_ROW, []))
        check(count == 2, "worksheet anna holds %d start rows, expected 2 (one each run)" % count)
        for started in starts:
            check(any(abs(time.mktime(time.strptime(value[0], "%d-%B-%Y %H:%M")) - started) <= 180
                      for value in rows[START_ROW]), "no start row has the time of a run")


def scenario_name_kazakh_letters(args):
    """Әлия, then (Retry in the exit dialog) Өлия, typed on the Kazakh keyboard layout, where
    both letters have keys: two worksheets named exactly so, each with its start row."""
    table = e2e.read_levels(args.source)
    pieces = e2e.load_pieces(args.source, table, 0)
    pupils = ["Әлия", "Өлия"]
    with e2e.Session("name-kazakh-letters", args.prefix, args.artifacts, (800, 600)) as s:
        sc.open_pupil_run(s, pupils[0], layout="kz", enter=False)
        s.screenshot("name-typed")
        s.key("Return")
        starts = [time.time()]
        begin_exercise(s, table, pieces)
        retry_from_exit_dialog(s)
        starts.append(sc.enter_name(s, pupils[1]))
        begin_exercise(s, table, pieces)
        sc.exit_with_alt_f4(s)
        names = worksheet_names(sc.results_file(s))
        check(names == pupils, "the file holds the worksheets %s, expected %s" % (names, pupils))
        sheets = sc.read_record(s)
        check(sorted(sheets) == sorted(pupils), "ssconvert reads the worksheets %s" % list(sheets))
        for pupil, started in zip(pupils, starts):
            check_one_start_row(sheets, pupil, started)
        log("worksheets", " and ".join(names), "with a start row each")


FORBIDDEN_NAME = "Маша: 5/6 [Б]?"


def ods_tables(path):
    """{table name: its cells' text} of an OpenDocument spreadsheet."""
    with zipfile.ZipFile(path) as ods:
        root = ET.fromstring(ods.read("content.xml"))
    tables = {}
    for table in root.iter("{%s}table" % ODS_TABLE_NS):
        texts = ["".join(p.itertext()) for p in table.iter("{%s}p" % ODS_TEXT_NS)]
        tables[table.get("{%s}name" % ODS_TABLE_NS)] = texts
    return tables


def scenario_name_forbidden_chars(args):
    """A name with : / [ ] ? gets a worksheet name that keeps the spreadsheet rules (its first
    letters with "_" for the forbidden ones, " ~" and a code); LibreOffice (soffice
    --convert-to ods) and gnumeric (ssconvert) open the file and show that very name, with
    the start row under it."""
    table = e2e.read_levels(args.source)
    pieces = e2e.load_pieces(args.source, table, 0)
    with e2e.Session("name-forbidden-chars", args.prefix, args.artifacts, (800, 600)) as s:
        started = sc.open_pupil_run(s, FORBIDDEN_NAME)
        begin_exercise(s, table, pieces)
        sc.exit_with_alt_f4(s)

        names = worksheet_names(sc.results_file(s))
        check(len(names) == 1, "the file holds the worksheets %s, expected one" % names)
        name = names[0]
        log("worksheet name in the file: %r" % name)
        check(re.fullmatch(r"Маша_ 5_6 _Б__ ~[0-9A-Za-z]{6}", name) is not None,
              "the worksheet name %r is not the name's letters with '_' and a code" % name)
        check(len(name.encode("utf-16-le")) // 2 <= 31 and not FORBIDDEN_IN_SHEET_NAMES & set(name),
              "the worksheet name %r breaks the rules" % name)

        sheets = sc.read_record(s)
        check(list(sheets) == [name], "gnumeric reads the worksheets %s, the file holds %r"
              % (list(sheets), name))
        check_one_start_row(sheets, name, started)
        log("gnumeric shows %r with the start row" % name)

        converted = os.path.join(s.artifacts, "libreoffice")
        os.makedirs(converted, exist_ok=True)
        source = os.path.join(s.artifacts, "results.xls")  # read_record's copy
        status, out = sc.run(["soffice", "-env:UserInstallation=file://" + os.path.join(s.home, "lo-profile"),
                              "--headless", "--norestore", "--convert-to", "ods", "--outdir",
                              converted, source],
                             env={"HOME": s.home, "PATH": os.environ["PATH"], "LANG": "C.UTF-8"})
        ods = os.path.join(converted, "results.ods")
        check(status == 0 and os.path.isfile(ods), "soffice could not convert the file: " + out)
        tables = ods_tables(ods)
        check(list(tables) == [name], "LibreOffice reads the worksheets %s, the file holds %r"
              % (list(tables), name))
        check(START_ROW in tables[name], "LibreOffice shows no start row in %r: %s"
              % (name, tables[name]))
        log("LibreOffice shows %r with the start row" % name)


# ---- no name after a name --------------------------------------------------------------------

def scenario_nameless_after_named(args):
    """A named pupil starts; Retry in the exit dialog, Enter on the empty name field, and the
    nameless pupil begins the game and places a piece before Alt+F4: the file is the same as
    before the nameless run (the named pupil's one start row, no other worksheet)."""
    table = e2e.read_levels(args.source)
    pieces = e2e.load_pieces(args.source, table, 0)
    with e2e.Session("nameless-after-named", args.prefix, args.artifacts, (800, 600)) as s:
        started = sc.open_pupil_run(s)
        begin_exercise(s, table, pieces)
        retry_from_exit_dialog(s)
        sc.enter_name(s, "")
        # The instruction plays; the named pupil's record was saved when Enter was pressed.
        time.sleep(1.0)
        path = sc.results_file(s)
        before = sc.read_record(s)
        before_bytes = open(path, "rb").read()
        check(list(before) == [sc.PUPIL], "before the nameless run the file holds %s" % list(before))
        check_one_start_row(before, sc.PUPIL, started)
        log("before the nameless run:", before)

        s.key("Escape")
        sc.one_snapping_drag(s, table, pieces)
        sc.exit_with_alt_f4(s)
        after = sc.read_record(s)
        log("after the nameless run:", after)
        check(after == before, "the nameless run changed the record:\nbefore %s\nafter %s"
              % (before, after))
        log("the file's bytes are %s" % ("unchanged" if open(path, "rb").read() == before_bytes
                                         else "rewritten with the same worksheets"))


# ---- a full disk -----------------------------------------------------------------------------

MESSAGE_RED = np.array([0x8C, 0x10, 0x10])


def message_line(canvas):
    """The message line at the bottom of the screen, as (top, bottom, red text pixels): a red
    frame across the width, pale inside, with red text. None when it is not there so."""
    part = canvas[400:600]
    red = np.abs(part - MESSAGE_RED).max(axis=2) <= 30
    rows = np.nonzero(red.sum(axis=1) >= 700)[0]
    if len(rows) < 2 or rows[-1] - rows[0] < 12:
        return None
    top, bottom = 400 + int(rows[0]), 400 + int(rows[-1])
    inside = canvas[top + 2:bottom - 1, 20:780].reshape(-1, 3)
    if np.median(inside, axis=0).min() < 200:
        return None
    text = int(red[top - 400 + 2:bottom - 400 - 1, 20:780].sum())
    return (top, bottom, text) if text >= 200 else None


def mount_small_tmpfs(folder, size_kb):
    status, out = sc.run(["mount", "-t", "tmpfs", "-o", "size=%dk,mode=0777" % size_kb,
                          "tmpfs", folder])
    if status != 0:
        if os.geteuid() != 0 or re.search(r"permission denied|not permitted|only root|superuser",
                                          out, re.I):
            raise e2e.E2ESkip("a full disk needs a small tmpfs, and mount is not permitted here: "
                              + out.strip())
        raise e2e.E2EFailure("mount -t tmpfs failed: " + out.strip())
    log("tmpfs of %d KiB on %s" % (size_kb, folder))


def fill(folder):
    """Writes a file until the file system is full; returns its path."""
    path = os.path.join(folder, "filler")
    block = b"\0" * 4096
    with open(path, "wb", buffering=0) as f:
        try:
            while True:
                f.write(block)
        except OSError:
            pass
    log("filled: %d bytes in %s, %d bytes free" % (os.path.getsize(path), path,
                                                  shutil.disk_usage(folder).free))
    return path


def scenario_full_disk(args):
    """The results folder (TIRLAN_RESULTS_DIR) is a small tmpfs, filled before the pupil
    starts: the start row cannot be saved, and a red-framed line at the bottom of the game
    says so. The row is in the account's journal, so Alt+F4 ends the program at once. Once
    space is freed, the next start writes the row into the file."""
    folder = os.path.join(args.artifacts, "full-disk", "results")
    if os.path.ismount(folder):
        sc.run(["umount", "-l", folder])  # left by a run that was killed
    with e2e.Session("full-disk", args.prefix, args.artifacts, (800, 600)) as s:
        os.makedirs(folder)
        mount_small_tmpfs(folder, 64)
        try:
            s.extra_env["TIRLAN_RESULTS_DIR"] = folder
            sc.open_pupil_run(s, enter=False)
            check(message_line(s.canvas(s.screenshot("before-full"))) is None,
                  "a message line shows before any save failed")
            filler = fill(folder)
            s.key("Return")
            started = time.time()
            time.sleep(1.0)
            s.key("Escape")
            try:
                _, (top, bottom, text) = s.wait_for("message", lambda image: message_line(s.canvas(image)),
                                                  timeout=15)
            except e2e.E2EFailure:
                raise e2e.E2EFailure("no red-framed, pale message line at the bottom of the game; "
                                     "see %s" % s.artifacts)
            log("message line at y %d..%d, %d red text pixels: %s" % (
                top, bottom, text, os.path.join(s.artifacts, "%02d-message.png" % s.shot_number)))
            path = os.path.join(folder, e2e.TITLE + ".xls")
            check(not os.path.exists(path) or START_ROW not in open(path, encoding="utf-8").read(),
                  "the start row reached a full disk")

            check(START_ROW in journal_text(s), "the held start row is not in the journal")
            sc.exit_with_alt_f4(s)
            log("the row is in the journal; Alt+F4 closed at once")

            os.remove(filler)
            log("space freed: %d bytes" % shutil.disk_usage(folder).free)
            s.start_game()
            sc.wait_for_screen(s, "start-screen")
            wait_until("the row's arrival in the workbook", lambda: start_rows_in(path, sc.PUPIL) >= 1, 15)
            sc.exit_with_alt_f4(s)
            sheets = sc.read_record(s, path)
            check(list(sheets) == [sc.PUPIL], "the file holds the worksheets %s" % list(sheets))
            check_one_start_row(sheets, sc.PUPIL, started)
            log("the start row held while the disk was full is in the file after the next start")
        finally:
            s.close()
            status, out = sc.run(["umount", folder])
            if status != 0:
                log("umount failed (%s); detaching it" % out.strip())
                sc.run(["umount", "-l", folder])


# ---- the journal and the folder's locks ------------------------------------------------------

@contextlib.contextmanager
def unwritable(folder):
    """The folder refuses every write while the block runs: mode 0555, or for root (whom modes
    do not stop) a read-only bind mount of the folder on itself."""
    if os.geteuid() != 0:
        os.chmod(folder, 0o555)
        try:
            yield
        finally:
            os.chmod(folder, 0o775)
        return
    status, out = sc.run(["mount", "--bind", folder, folder])
    if status != 0:
        raise e2e.E2ESkip("a read-only folder needs a bind mount, and mount failed: " + out.strip())
    try:
        status, out = sc.run(["mount", "-o", "remount,ro,bind", folder])
        check(status == 0, "remount read-only failed: " + out.strip())
        yield
    finally:
        sc.run(["umount", folder])
    log("the folder is writable again")


def journal_text(session):
    """Every journal file of the session's account, one after the other."""
    folder = os.path.join(session.home, ".local", "state", "tirlan")
    if not os.path.isdir(folder):
        return ""
    return "".join(open(os.path.join(folder, name), encoding="utf-8", errors="replace").read()
                   for name in sorted(os.listdir(folder)) if name.startswith("journal-"))


def start_rows_in(path, pupil):
    """How many start rows the pupil's worksheet of the workbook at `path` holds (0 when there
    is no workbook or no such worksheet), as gnumeric reads it."""
    if not os.path.isfile(path):
        return 0
    out = path + ".csv.d"
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    status, text = sc.run(["ssconvert", "-S", "-T", "Gnumeric_stf:stf_csv", path, os.path.join(out, "%s.csv")])
    check(status == 0, "ssconvert could not read %s: %s" % (path, text))
    sheet = os.path.join(out, pupil + ".csv")
    if not os.path.isfile(sheet):
        return 0
    import csv
    with open(sheet, encoding="utf-8", newline="") as f:
        return sum(1 for row in csv.reader(f) if row and row[0] == START_ROW)


def wait_until(what, condition, timeout):
    deadline = time.monotonic() + timeout
    while not condition():
        check(time.monotonic() < deadline, "%s did not happen within %d s" % (what, timeout))
        time.sleep(0.3)


def scenario_journal_at_logout(args):
    """The results folder becomes unwritable after Enter; the start row cannot reach it and the
    red line says so; SIGTERM (a logout) then ends the program within 2 s with the row in the
    account's journal. With the folder writable again, the next start writes the row into the
    workbook, and a third start leaves it there once."""
    folder = os.path.join(args.artifacts, "journal-at-logout-results")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    path = os.path.join(folder, e2e.TITLE + ".xls")
    with e2e.Session("journal-at-logout", args.prefix, args.artifacts, (800, 600),
                     env={"TIRLAN_RESULTS_DIR": folder}) as s:
        started = sc.open_pupil_run(s)
        with unwritable(folder):
            time.sleep(1.0)
            s.key("Escape")
            # The red line covers the next arrow that wait_for_game looks for.
            s.wait_for("message", lambda image: message_line(s.canvas(image)), timeout=15)
            log("the red line says the row is held")
            os.kill(s.game.pid, signal.SIGTERM)
            ended = time.monotonic()
            status = s.wait_exit(10)
            took = time.monotonic() - ended
            check(status == 0, "after SIGTERM the game exited with status %s" % status)
            check(took <= 2.0, "the game took %.2f s to end after SIGTERM" % took)
            log("SIGTERM: exit status 0 after %.2f s" % took)
            journal = journal_text(s)
            check(START_ROW in journal and sc.PUPIL in journal, "the start row is not in the journal")
            check(start_rows_in(path, sc.PUPIL) == 0, "the start row reached an unwritable folder")
            log("the start row is in the journal")
        for start in ("second", "third"):
            s.start_game()
            sc.wait_for_screen(s, "start-screen")
            wait_until("the row's arrival in the workbook", lambda: start_rows_in(path, sc.PUPIL) >= 1, 15)
            time.sleep(1.5)
            sc.exit_with_alt_f4(s)
            sheets = sc.read_record(s, path)
            check(list(sheets) == [sc.PUPIL], "the file holds the worksheets %s" % list(sheets))
            check_one_start_row(sheets, sc.PUPIL, started)
            log("after the %s start the row is in the workbook once" % start)
        check(START_ROW not in journal_text(s), "the journal still holds the row it delivered")


LOCK_HOLDER = """
import fcntl, sys, time
with open(sys.argv[1], "a") as f:
    fcntl.lockf(f, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(float(sys.argv[2]))
"""


def scenario_lock_held(args):
    """Another process holds the workbook's lock for 20 s. Enter starts the instruction at once
    (within 0.5 s); the start row waits, the red line says so, and the row reaches the workbook
    once the lock is freed."""
    table = e2e.read_levels(args.source)
    pieces = e2e.load_pieces(args.source, table, 0)
    folder = os.path.join(args.artifacts, "lock-held-results")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    path = os.path.join(folder, e2e.TITLE + ".xls")
    with e2e.Session("lock-held", args.prefix, args.artifacts, (800, 600),
                     env={"TIRLAN_RESULTS_DIR": folder}) as s:
        sc.open_pupil_run(s, enter=False)
        holder = subprocess.Popen([sys.executable, "-c", LOCK_HOLDER,
                                   os.path.join(folder, "." + e2e.TITLE + ".xls.lock"), "20"],
                                  stdout=subprocess.PIPE, text=True)
        try:
            check(holder.stdout.readline().strip() == "held", "the lock holder did not start")
            held_since = time.monotonic()
            screen = e2e.FastScreen(s)
            try:
                before = screen.grab()
                s.key("Return")
                pressed = time.monotonic()
                # The caret blinks on the start screen; the instruction changes most of it.
                while np.count_nonzero(screen.grab() != before) < 100000:
                    check(time.monotonic() - pressed < 10, "the start screen stayed 10 s after Enter")
                    time.sleep(0.005)
                took = time.monotonic() - pressed
            finally:
                screen.close()
            started = time.time()
            log("the instruction started %.3f s after Enter" % took)
            check(took <= 0.5, "the instruction started %.2f s after Enter, not within 0.5 s" % took)
            s.screenshot("instruction")
            time.sleep(1.0)
            s.key("Escape")
            sc.wait_for_game(s, pieces, table)
            s.wait_for("message", lambda image: message_line(s.canvas(image)), timeout=15)
            check(start_rows_in(path, sc.PUPIL) == 0, "the row was written past the lock")
            log("the red line says the row waits")
            holder.wait(30)
            log("the lock was freed after %.1f s" % (time.monotonic() - held_since))
        finally:
            if holder.poll() is None:
                holder.kill()
        wait_until("the row's arrival in the workbook", lambda: start_rows_in(path, sc.PUPIL) == 1, 10)
        s.wait_for("no message", lambda image: message_line(s.canvas(image)) is None, timeout=10)
        log("the row is in the workbook and the red line has gone")
        sc.exit_with_alt_f4(s)
        sheets = sc.read_record(s, path)
        check_one_start_row(sheets, sc.PUPIL, started)


def scenario_copies_without_locks(args):
    """Eight copies on one results folder, each with an LD_PRELOAD library whose locks are
    granted at once and exclude nobody; names typed, then Enter and Esc sent to all at once
    (as a class does when the teacher says «начали»), five times over: each time every
    pupil's worksheet holds the start row once."""
    folder = os.path.join(args.artifacts, "copies-without-locks-results")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    eight_copies_five_times(args, "copies-without-locks", folder)


def scenario_folder_without_locks(args):
    """A results folder whose file system refuses locks (a preloaded library answers every
    lock with ENOLCK): the start screen already says so, the pupil's start row waits (in the
    account's journal, and in the folder as a drop file), and Alt+F4 closes at once without
    losing it; once the folder takes locks, the next start writes it into the workbook once."""
    check(args.lock_shim and os.path.isfile(args.lock_shim), "no lock library given (--lock-shim)")
    folder = os.path.join(args.artifacts, "folder-without-locks-results")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    env = {"TIRLAN_RESULTS_DIR": folder, "LD_PRELOAD": args.lock_shim, "TIRLAN_TEST_LOCKS": "refuse",
           "TIRLAN_DEBUG": "1"}
    with e2e.Session("folder-without-locks", args.prefix, args.artifacts, (800, 600), env=env) as s:
        s.start_x()
        s.set_layout("ru")
        s.start_game()
        s.game_window()
        s.wait_for("message", lambda image: message_line(s.canvas(image)), timeout=20)
        log("the start screen says the folder takes no locks")
        s.move(700, 580)
        s.type(sc.PUPIL)
        s.key("Return")
        time.sleep(1.0)
        s.key("Escape")
        wait_until("the start row in the journal", lambda: START_ROW in journal_text(s), 10)
        time.sleep(1.5)
        s.screenshot("row-held")
        sc.exit_with_alt_f4(s)
        stderr = open(os.path.join(s.artifacts, "game.stderr"), encoding="utf-8", errors="replace").read()
        check("takes no lock: errno %d" % errno.ENOLCK in stderr, "the game did not meet ENOLCK: " + stderr[-500:])
        path = os.path.join(folder, e2e.TITLE + ".xls")
        drops = os.path.join(folder, "." + e2e.TITLE + ".xls.rows")
        dropped = "".join(open(os.path.join(drops, n), encoding="utf-8").read()
                          for n in os.listdir(drops)) if os.path.isdir(drops) else ""
        check(START_ROW in journal_text(s) + dropped, "the row is neither in the journal nor in the folder")
        check(start_rows_in(path, sc.PUPIL) == 0, "a row reached the workbook without its lock")
        log("the row waits (journal: %s, drop folder: %s)" % (START_ROW in journal_text(s), START_ROW in dropped))
        # The folder takes locks again: the next start brings the row into the workbook.
        for name in ("LD_PRELOAD", "TIRLAN_TEST_LOCKS"):
            s.extra_env[name] = None
        s.start_game()
        wait_until("the row's arrival in the workbook", lambda: start_rows_in(path, sc.PUPIL) >= 1, 15)
        time.sleep(1.5)
        sc.exit_with_alt_f4(s)
        check(start_rows_in(path, sc.PUPIL) == 1, "the row is not in the workbook once")
        log("with locks back, the next start wrote the row once")


SMB_CONF = """[global]
  workgroup = TIRLAN
  netbios name = TIRLANTEST
  interfaces = lo
  bind interfaces only = yes
  smb ports = 445
  server role = standalone server
  map to guest = Bad User
  guest account = root
  private dir = {state}/private
  lock directory = {state}/lock
  state directory = {state}/state
  cache directory = {state}/cache
  pid directory = {state}/pid
  log file = {state}/log.%m
  log level = 2
  disable spoolss = yes
  load printers = no
  printcap name = /dev/null
  server min protocol = SMB2
[class]
  path = {share}
  read only = no
  guest ok = yes
  force user = root
"""


@contextlib.contextmanager
def smb_share_through_fuse(root):
    """Debian's Samba serving `root`/share on the loopback interface, mounted through smbnetfs
    (FUSE: its locks stay on this computer) at `root`/mnt. Yields the share's folder as the
    mount shows it."""
    for tool in ("/usr/sbin/smbd", "/usr/bin/smbnetfs", "/usr/bin/fusermount"):
        if not os.path.exists(tool):
            raise e2e.E2ESkip("%s is missing (scripts/install-deps installs it)" % tool)
    if os.geteuid() != 0 or not os.path.exists("/dev/fuse"):
        raise e2e.E2ESkip("Samba on port 445 and a FUSE mount need root and /dev/fuse")
    share, state, mount, home = (os.path.join(root, n) for n in ("share", "state", "mnt", "home"))
    for folder in (share, mount, os.path.join(home, ".smb")) + tuple(
            os.path.join(state, n) for n in ("private", "lock", "state", "cache", "pid")):
        os.makedirs(folder, exist_ok=True)
    os.chmod(share, 0o777)
    conf = os.path.join(root, "smb.conf")
    with open(conf, "w") as f:
        f.write(SMB_CONF.format(state=state, share=share))
    client = os.path.join(home, ".smb", "smbnetfs.conf")
    with open("/etc/smbnetfs.conf") as defaults, open(client, "w") as f:
        f.write(defaults.read() + '\nauth "127.0.0.1" "guest" ""\n')
    os.chmod(client, 0o600)
    open(os.path.join(home, ".smb", "smb.conf"), "w").close()
    # In a session of its own: smbd signals its whole process group when it ends. In the
    # foreground it serves until its standard input closes: a pipe held open until the end.
    smbd = subprocess.Popen(["/usr/sbin/smbd", "--foreground", "--no-process-group", "-s", conf],
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(root, "smbd.log"), "w"), start_new_session=True)
    mounted = False
    try:
        status, out = sc.run(["smbclient", "-N", "//127.0.0.1/class", "-c", "ls"])
        deadline = time.monotonic() + 15
        while status != 0 and time.monotonic() < deadline:
            check(smbd.poll() is None, "smbd ended: see %s" % os.path.join(root, "smbd.log"))
            time.sleep(0.5)
            status, out = sc.run(["smbclient", "-N", "//127.0.0.1/class", "-c", "ls"])
        check(status == 0, "the share does not answer: " + out.strip())
        # Its log to a file: the daemon outlives a pipe, and writing to a closed one fails
        # the call it was logging. Names are UTF-8 only under a UTF-8 locale.
        with open(os.path.join(root, "smbnetfs.log"), "w") as smbnetfs_log:
            status = subprocess.run(["smbnetfs", mount, "-o", "config=" + client], stdin=subprocess.DEVNULL,
                                    stdout=smbnetfs_log, stderr=smbnetfs_log, timeout=30,
                                    env={"HOME": home, "PATH": os.environ["PATH"], "LANG": "C.UTF-8"}).returncode
        check(status == 0, "smbnetfs could not mount: see " + os.path.join(root, "smbnetfs.log"))
        mounted = True
        folder = os.path.join(mount, "127.0.0.1", "class")
        wait_until("the share in the mount", lambda: os.path.isdir(folder), 15)
        log("Samba on 127.0.0.1 serves %s, mounted through smbnetfs at %s" % (share, mount))
        yield folder
    finally:
        if mounted:
            sc.run(["fusermount", "-u", mount])
        smbd.stdin.close()
        os.killpg(smbd.pid, signal.SIGTERM)
        try:
            smbd.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(smbd.pid, signal.SIGKILL)


def scenario_copies_on_smb(args):
    """The eight copies of copies-without-locks, five times over, on a real SMB share: Samba
    on the loopback interface, mounted through smbnetfs, the copies' locks excluding nobody
    (as between the computers of a class): every pupil's start row once each time."""
    root = os.path.join(args.artifacts, "copies-on-smb-share")
    if os.path.ismount(os.path.join(root, "mnt")):
        sc.run(["fusermount", "-u", os.path.join(root, "mnt")])  # left by a run that was killed
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    with smb_share_through_fuse(root) as share:
        folder = os.path.join(share, "results")
        os.makedirs(folder)
        eight_copies_five_times(args, "copies-on-smb", folder)


def eight_copies_five_times(args, name, folder):
    check(args.lock_shim and os.path.isfile(args.lock_shim), "no lock library given (--lock-shim)")
    table = e2e.read_levels(args.source)
    pieces = e2e.load_pieces(args.source, table, 0)
    path = os.path.join(folder, e2e.TITLE + ".xls")
    env = {"TIRLAN_RESULTS_DIR": folder, "LD_PRELOAD": args.lock_shim, "TIRLAN_TEST_LOCKS": "nobody",
           "TIRLAN_DEBUG": "1"}
    with contextlib.ExitStack() as stack:
        sessions = [stack.enter_context(e2e.Session("%s/%d" % (name, n + 1), args.prefix,
                                                    args.artifacts, (800, 600), env=env))
                    for n in range(8)]
        for s in sessions:
            s.start_x()
            s.set_layout("ru")
        for round_number in range(1, 6):
            pupils = ["Ученик %d-%d" % (round_number, n + 1) for n in range(8)]
            for s, pupil in zip(sessions, pupils):
                s.start_game()
            for s, pupil in zip(sessions, pupils):
                sc.enter_name(s, pupil, enter=False)
            xdotool_each(sessions, "key", "Return")
            started = time.time()
            time.sleep(1.0)
            xdotool_each(sessions, "key", "Escape")
            for s in sessions:
                sc.wait_for_game(s, pieces, table)
            # The copies fold again a second after they replaced the workbook.
            time.sleep(3.0)
            close_together(sessions, [])
            for number, s in enumerate(sessions):
                status = s.wait_exit(15)
                check(status == 0, "round %d: copy %d exited with status %s" % (round_number, number + 1, status))
            sheets = sc.read_record(sessions[0], path)
            for pupil in pupils:
                check_one_start_row(sheets, pupil, started)
            log("round %d: eight worksheets, one start row each" % round_number)


SCENARIOS = {
    "journal-at-logout": scenario_journal_at_logout,
    "lock-held": scenario_lock_held,
    "copies-without-locks": scenario_copies_without_locks,
    "copies-on-smb": scenario_copies_on_smb,
    "folder-without-locks": scenario_folder_without_locks,
    "five-copies": scenario_five_copies,
    "ended-from-outside": scenario_ended_from_outside,
    "name-letter-case": scenario_name_letter_case,
    "name-kazakh-letters": scenario_name_kazakh_letters,
    "name-forbidden-chars": scenario_name_forbidden_chars,
    "nameless-after-named": scenario_nameless_after_named,
    "full-disk": scenario_full_disk,
}

if __name__ == "__main__":
    sys.exit(e2e.run_main(SCENARIOS, sys.argv[1:]))
