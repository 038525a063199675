#!/usr/bin/python3
"""Whole-program runs about a class's results folder as a school runs it: the workbook saved
by LibreOffice in its own «MS Excel 2003 XML» and continued, a spreadsheet of another format
put in its place and kept aside, and two real accounts of one group sharing a setgid folder.
Each run starts its own X servers and games and cleans up.

    shared_folder_scenarios.py <scenario> --prefix <install prefix> --artifacts <folder> --source <tree>

The results are read as the teacher would: gnumeric's ssconvert and LibreOffice's soffice.
"""

import contextlib
import grp
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tirlan_e2e as e2e  # noqa: E402
import scenarios as sc  # noqa: E402
import record_scenarios as rs  # noqa: E402
from tirlan_e2e import check, log  # noqa: E402

START_ROW = sc.RECORD_ROWS["start"]
OLE2_MAGIC = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"


def soffice(session, *arguments):
    """Runs LibreOffice headless with a profile in the session's home; returns its output."""
    status, out = sc.run(["soffice", "-env:UserInstallation=file://" + os.path.join(session.home, "lo-profile"),
                          "--headless", "--norestore", *arguments],
                         env={"HOME": session.home, "PATH": os.environ["PATH"], "LANG": "C.UTF-8"})
    check(status == 0, "soffice %s failed: %s" % (" ".join(arguments), out))
    return out


def start_rows(rows):
    return [value[0] for value in rows.get(START_ROW, [])]


def wait_for_message_line(session, label):
    """Waits for the red-framed message line at the bottom of the screen; returns the shot."""
    try:
        image, found = session.wait_for(label, lambda image: rs.message_line(session.canvas(image)), timeout=20)
    except e2e.E2EFailure:
        raise e2e.E2EFailure("no message line on the screen; see %s" % session.artifacts)
    top, bottom, text = found
    log("message line at y %d..%d, %d red text pixels: %s" % (
        top, bottom, text, os.path.join(session.artifacts, "%02d-%s.png" % (session.shot_number, label))))
    return image


# ---- LibreOffice's own save, continued -------------------------------------------------------

def scenario_libreoffice_continued(args):
    """A pupil plays; the teacher opens the workbook in LibreOffice and saves it keeping the
    format («MS Excel 2003 XML», which writes <ss:Worksheet>); the same pupil plays again. The
    file holds one worksheet of that name with both runs' start rows in order, as gnumeric and
    LibreOffice read it."""
    table, pieces = sc.first_puzzle(args)
    with e2e.Session("libreoffice-continued", args.prefix, args.artifacts, (800, 600)) as s:
        first = sc.open_pupil_run(s)
        rs.begin_exercise(s, table, pieces)
        sc.exit_with_alt_f4(s)
        path = sc.results_file(s)

        converted = os.path.join(s.artifacts, "libreoffice-save")
        os.makedirs(converted, exist_ok=True)
        soffice(s, "--convert-to", "xml:MS Excel 2003 XML", "--outdir", converted, path)
        saved = os.path.join(converted, e2e.TITLE + ".xml")
        check(os.path.isfile(saved), "LibreOffice wrote no file in " + converted)
        text = open(saved, encoding="utf-8").read()
        check("<ss:Worksheet ss:Name=" in text, "LibreOffice's file has no <ss:Worksheet>: is it its own form?")
        shutil.copy(saved, path)
        log("LibreOffice's «MS Excel 2003 XML» put in place (<ss:Worksheet> elements)")

        s.start_game()
        second = sc.enter_name(s)
        rs.begin_exercise(s, table, pieces)
        sc.exit_with_alt_f4(s)

        names = rs.worksheet_names(path)
        check(names == [sc.PUPIL], "the file holds the worksheets %s, expected one %r" % (names, sc.PUPIL))
        sheets = sc.read_record(s)
        check(list(sheets) == [sc.PUPIL], "gnumeric reads the worksheets %s" % list(sheets))
        starts = start_rows(sc.record_rows(sheets, sc.PUPIL))
        check(len(starts) == 2, "gnumeric shows %d start rows, expected 2: %s" % (len(starts), starts))
        times = [time.mktime(time.strptime(value, "%d-%B-%Y %H:%M")) for value in starts]
        check(abs(times[0] - first) <= 180 and abs(times[1] - second) <= 180,
              "the start rows %s are not the two runs' in order" % starts)
        log("gnumeric: one worksheet %r, start rows %s" % (sc.PUPIL, starts))

        ods_folder = os.path.join(s.artifacts, "libreoffice-read")
        os.makedirs(ods_folder, exist_ok=True)
        source = os.path.join(s.artifacts, "results.xls")  # read_record's copy
        soffice(s, "--convert-to", "ods", "--outdir", ods_folder, source)
        tables = rs.ods_tables(os.path.join(ods_folder, "results.ods"))
        check(list(tables) == [sc.PUPIL], "LibreOffice reads the worksheets %s" % list(tables))
        shown = [t for t in tables[sc.PUPIL] if t in starts or t == START_ROW]
        check(shown == [START_ROW, starts[0], START_ROW, starts[1]],
              "LibreOffice shows the rows %s, expected both runs in order" % tables[sc.PUPIL])
        log("LibreOffice: one worksheet %r with both runs in order" % sc.PUPIL)


# ---- a file of another format kept aside -----------------------------------------------------

def scenario_kept_aside_shown(args):
    """A binary Excel 97 file (made by LibreOffice) lies at the workbook's name in the class
    folder. The first pupil's copy keeps it aside and starts a new workbook; the second and
    third copies started afterwards show the kept file on their start screens. Once the teacher
    moves it out of the folder, the next copy's start screen is plain again."""
    root = os.path.join(args.artifacts, "kept-aside-shown")
    shutil.rmtree(root, ignore_errors=True)
    folder = os.path.join(root, "class-results")
    os.makedirs(folder)
    env = {"TIRLAN_RESULTS_DIR": folder}
    path = os.path.join(folder, e2e.TITLE + ".xls")
    with contextlib.ExitStack() as stack:
        first = stack.enter_context(e2e.Session("kept-aside-shown/1", args.prefix, args.artifacts, (800, 600), env=env))
        made = os.path.join(first.artifacts, "excel97")
        os.makedirs(made)
        csv = os.path.join(made, "marks.csv")
        with open(csv, "w", encoding="utf-8") as f:
            f.write("Ученик,Оценка\nАня,5\n")
        soffice(first, "--convert-to", "xls:MS Excel 97", "--outdir", made, csv)
        excel97 = open(os.path.join(made, "marks.xls"), "rb").read()
        check(excel97.startswith(OLE2_MAGIC), "LibreOffice's Excel 97 file is not a compound document")
        with open(path, "wb") as f:
            f.write(excel97)
        log("a binary Excel 97 file of %d bytes at %s" % (len(excel97), path))

        started = sc.open_pupil_run(first)
        wait_for_message_line(first, "kept-aside-first")
        # The line covers the foot of the game (its arrow): the start row is recorded at Esc.
        first.key("Escape")
        time.sleep(2.0)
        first.screenshot("game-with-message")
        sc.exit_with_alt_f4(first)
        kept = [name for name in os.listdir(folder) if not name.startswith(".") and name != e2e.TITLE + ".xls"]
        check(len(kept) == 1, "the folder holds %s besides the workbook, expected one kept file" % kept)
        check(open(os.path.join(folder, kept[0]), "rb").read() == excel97, "the kept file is not the Excel 97 file")
        check(os.path.isfile(os.path.join(folder, "." + kept[0] + ".why")), "no note beside the kept file")
        sheets = sc.read_record(first, path)
        check(list(sheets) == [sc.PUPIL], "the new workbook holds the worksheets %s" % list(sheets))
        rs.check_one_start_row(sheets, sc.PUPIL, started)
        log("kept aside as %r; the new workbook holds %r" % (kept[0], sc.PUPIL))

        for number in (2, 3):
            s = stack.enter_context(e2e.Session("kept-aside-shown/%d" % number, args.prefix, args.artifacts,
                                                (800, 600), env=env))
            s.start_x()
            s.set_layout("ru")
            s.start_game()
            wait_for_message_line(s, "start-screen-with-kept-file")
            sc.exit_with_alt_f4(s)
            log("copy %d showed the kept file on its start screen" % number)

        elsewhere = os.path.join(root, "moved-out")
        os.makedirs(elsewhere)
        shutil.move(os.path.join(folder, kept[0]), os.path.join(elsewhere, kept[0]))
        s = stack.enter_context(e2e.Session("kept-aside-shown/4", args.prefix, args.artifacts, (800, 600), env=env))
        s.start_x()
        s.set_layout("ru")
        s.start_game()
        sc.wait_for_screen(s, "start-screen")
        check(rs.message_line(s.canvas(s.screenshot("plain-start-screen"))) is None,
              "a message line still shows after the kept file was moved out")
        sc.exit_with_alt_f4(s)
        check(not os.path.exists(os.path.join(folder, "." + kept[0] + ".why")), "the note stayed behind")
        log("after the teacher moved it out, the start screen is plain and the note is gone")


# ---- two accounts, one group, one folder -----------------------------------------------------

ACCOUNTS = [("077", "Аня"), ("022", "Борис")]


def run_quiet(command):
    status, out = sc.run(command)
    return status, out.strip()


@contextlib.contextmanager
def class_accounts():
    """A group and two accounts in it, made for the run and removed after it; skipped (status
    77) where accounts cannot be made."""
    if os.geteuid() != 0 or not shutil.which("useradd") or not shutil.which("groupadd"):
        raise e2e.E2ESkip("two accounts need root and useradd/groupadd")
    suffix = str(os.getpid())
    group = "tirlanclass" + suffix
    users = ["tirlana" + suffix, "tirlanb" + suffix]
    status, out = run_quiet(["groupadd", group])
    if status != 0:
        raise e2e.E2ESkip("groupadd is not permitted here: " + out)
    made = []
    try:
        for user in users:
            status, out = run_quiet(["useradd", "-M", "-N", "-g", group, "-d", "/nonexistent",
                                     "-s", "/usr/sbin/nologin", user])
            if status != 0:
                raise e2e.E2ESkip("useradd is not permitted here: " + out)
            made.append(user)
        log("group %s with the accounts %s" % (group, ", ".join(users)))
        yield group, users
    finally:
        for user in made:
            run_quiet(["userdel", user])
        run_quiet(["groupdel", group])
        log("accounts and group removed")


def start_game_as(session, user, group, umask):
    """Starts the game in `session` as `user` (group `group`) with `umask`."""
    executable = e2e.installed_program(session.prefix)
    session.game_log = open(os.path.join(session.artifacts, "game.stderr"), "a")
    command = ["setpriv", "--reuid=" + user, "--regid=" + group, "--init-groups", "--",
               "sh", "-c", 'umask %s && exec "$0"' % umask, executable]
    session.game = subprocess.Popen(command, env=session.env(), cwd=session.home, stdin=subprocess.DEVNULL,
                                    stdout=session.game_log, stderr=session.game_log,
                                    preexec_fn=e2e._die_with_parent)
    log("started the game as %s (umask %s), pid %d" % (user, umask, session.game.pid))


def scenario_two_accounts(args):
    """Two real accounts of one group on one setgid, group-writable folder (as the README
    advises), the first with umask 077: each pupil plays in turn, and both worksheets end in
    one workbook that both accounts may read and write; nothing is kept aside."""
    table, pieces = sc.first_puzzle(args)
    with class_accounts() as (group, users), contextlib.ExitStack() as stack:
        base = tempfile.mkdtemp(prefix="tirlan-accounts-")
        stack.callback(shutil.rmtree, base, True)
        os.chmod(base, 0o755)
        folder = os.path.join(base, "class-results")
        os.mkdir(folder)
        os.chown(folder, 0, grp.getgrnam(group).gr_gid)
        os.chmod(folder, 0o2770)
        path = os.path.join(folder, e2e.TITLE + ".xls")
        starts = []
        for user, (umask, pupil) in zip(users, ACCOUNTS):
            account = pwd.getpwnam(user)
            home = os.path.join(base, "home-" + user)
            os.mkdir(home, 0o700)
            os.chown(home, account.pw_uid, account.pw_gid)
            s = stack.enter_context(e2e.Session("two-accounts/" + user[:7], args.prefix, args.artifacts,
                                                (800, 600), env={"TIRLAN_RESULTS_DIR": folder}))
            s.home = home
            s.data_home = os.path.join(home, "data")
            s.start_x()
            s.set_layout("ru")
            start_game_as(s, user, group, umask)
            starts.append(sc.enter_name(s, pupil))
            rs.begin_exercise(s, table, pieces)
            sc.exit_with_alt_f4(s)
            info = os.stat(path)
            log("after %s: %s mode %o, owner %s, group %s" % (pupil, os.path.basename(path), info.st_mode & 0o7777,
                                                            pwd.getpwuid(info.st_uid).pw_name,
                                                            grp.getgrgid(info.st_gid).gr_name))
            check(info.st_mode & 0o060 == 0o060, "the workbook's mode %o gives the group no read and write"
                  % (info.st_mode & 0o777))
            check(info.st_gid == grp.getgrnam(group).gr_gid, "the workbook is not in the class's group")

        names = rs.worksheet_names(path)
        pupils = [pupil for _, pupil in ACCOUNTS]
        check(names == pupils, "the workbook holds the worksheets %s, expected %s" % (names, pupils))
        visible = sorted(name for name in os.listdir(folder) if not name.startswith("."))
        check(visible == [e2e.TITLE + ".xls"], "the folder holds %s: something was kept aside" % visible)
        sheets = sc.read_record(s, path)
        for pupil, started in zip(pupils, starts):
            rs.check_one_start_row(sheets, pupil, started)
        log("one workbook, worksheets %s with a start row each; nothing kept aside" % ", ".join(names))


# ---- a name with a Tab and spaces around it ---------------------------------------------------

def scenario_name_with_tab(args):
    """A name typed through X with spaces around it and a Tab inside ("  Ира<Tab>Нова "), as
    a paste brings them: the worksheet is named "Ира Нова"."""
    table, pieces = sc.first_puzzle(args)
    with e2e.Session("name-with-tab", args.prefix, args.artifacts, (800, 600)) as s:
        started = sc.open_pupil_run(s, "  Ира\tНова ")
        rs.begin_exercise(s, table, pieces)
        sc.exit_with_alt_f4(s)
        names = rs.worksheet_names(sc.results_file(s))
        check(names == ["Ира Нова"], "the file holds the worksheets %s, expected 'Ира Нова'" % names)
        rs.check_one_start_row(sc.read_record(s), "Ира Нова", started)
        log("the worksheet is 'Ира Нова' with the start row")


SCENARIOS = {
    "name-with-tab": scenario_name_with_tab,
    "libreoffice-continued": scenario_libreoffice_continued,
    "kept-aside-shown": scenario_kept_aside_shown,
    "two-accounts": scenario_two_accounts,
}

if __name__ == "__main__":
    sys.exit(e2e.run_main(SCENARIOS, sys.argv[1:]))
