#!/usr/bin/python3
"""Whole-program runs of the teacher's class view: games on their own X servers sharing one
results folder, and the view on another, read off its screen with tesseract's Russian model.

    class_scenarios.py <scenario> --prefix <install prefix> --artifacts <folder> --source <tree>

The printout goes through the cups-pdf queue TirlanPDF (tests/results/cups-pdf-queue.sh makes
it; TIRLAN_NO_CUPS=1 leaves the printout out) and is read with pdftotext and drawn with
pdftoppm; the summary workbook is read by gnumeric's ssconvert and LibreOffice's soffice.
"""

import contextlib
import csv
import glob
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tirlan_e2e as e2e  # noqa: E402
import scenarios as sc  # noqa: E402
from tirlan_e2e import check, log  # noqa: E402

# The view's table: its first line's top, the lines' height, the columns' left edges (canvas
# pixels, as classview/ClassView.cpp lays them out).
TABLE_TOP = 126
ROW_HEIGHT = 20
TABLE_LEFT, TABLE_RIGHT = 15, 775
PRINT_BUTTON = (30 + 45, 490 + 23)
CLOSE_BUTTON = (660 + 55, 490 + 23)
# The printer dialog (at 220, 125): its print button.
DIALOG_PRINT_BUTTON = (220 + 30 + 45, 125 + 179 + 23)
LIVE_TIMEOUT = 15
QUEUE = "TirlanPDF"


def squeeze(text):
    """OCR text without spaces and in lower case, with the Latin letters tesseract may read
    for Cyrillic ones of the same shape turned back."""
    text = re.sub(r"\s+", "", text).lower()
    return text.translate(str.maketrans("aceopxyk", "асеорхук"))


def read_rows(session, image, count):
    """The first `count` lines of the view's table as tesseract reads them, one line each:
    cropped, enlarged three times, read as a single line of Russian text."""
    canvas = e2e.Image.fromarray(session.canvas(image).astype("uint8"))
    rows = []
    for r in range(count):
        top = TABLE_TOP + r * ROW_HEIGHT
        crop = canvas.crop((TABLE_LEFT, top, TABLE_RIGHT, top + ROW_HEIGHT))
        crop = crop.resize((crop.width * 3, crop.height * 3), e2e.Image.LANCZOS)
        path = os.path.join(session.artifacts, "row-%d.png" % r)
        crop.save(path)
        out = subprocess.run(["tesseract", path, "-", "-l", "rus", "--psm", "7"], capture_output=True,
                             text=True, timeout=60, env={"PATH": os.environ["PATH"], "OMP_THREAD_LIMIT": "1"})
        rows.append(out.stdout.strip())
    return rows


def read_text(path):
    try:
        return open(path, encoding="utf-8").read()
    except OSError:
        return ""


def place_pieces(session, table, pieces, count, tinted):
    """Drags `count` pieces of the puzzle on the screen onto their places."""
    area = sc.scatter_search_area(table)
    tol = e2e.tolerance(session)
    canvas = session.canvas(session.screenshot("placing"))
    tint = e2e.dominant_tint(canvas, table["tints"], table["scatter"]) if tinted else None
    remaining = list(pieces)
    for _ in range(count):
        score, piece, x, y, _ = e2e.topmost_piece(session, canvas, remaining, area, (tint,))
        check(score >= sc.FOUND, "no piece wholly visible (best %.2f)" % score)
        canvas = sc.drop_and_look(session, piece, (x, y), (piece.target[0] + 4, piece.target[1] + 3),
                                  "placed-%d" % piece.texture)
        placed = piece.score_at(canvas, *piece.target, tint=tint, tol=tol)
        check(placed >= sc.FOUND, "piece %d did not snap (score %.2f)" % (piece.texture, placed))
        remaining.remove(piece)


def play_to_the_end(session, table, levels):
    for number, pieces in enumerate(levels, start=1):
        sc.solve_puzzle(session, table, pieces, tinted=number > 1)
        time.sleep(0.5)
        session.click(*sc.NEXT_ARROW_CLICK)
        time.sleep(1.0)
    session.move(400, 590)


def pdf_folders():
    """Where cups-pdf may write this user's jobs."""
    home = os.path.expanduser("~")
    folders = [os.path.join(home, "PDF"), "/var/spool/cups-pdf/ANONYMOUS"]
    try:
        for line in open("/etc/cups/cups-pdf.conf", encoding="utf-8", errors="replace"):
            if line.startswith(("Out ", "AnonDirName ")):
                folders.append(line.split(None, 1)[1].strip().replace("${HOME}", home)
                               .replace("${USER}", os.environ.get("USER", "root")))
    except OSError:
        pass
    return folders


def newest_pdf(since):
    found = []
    for folder in pdf_folders():
        for path in glob.glob(os.path.join(folder, "*.pdf")):
            if os.path.getmtime(path) >= since:
                found.append((os.path.getmtime(path), path))
    return max(found)[1] if found else None


def scenario_class_view(args):
    """Three pupils on three X servers share one results folder: Аня plays to the end, Борис
    to the second puzzle with three pieces placed, Вера places one piece and her game is
    killed with SIGKILL. The class view on a fourth server shows each line right (read off
    its screen), Вера's as «связь потеряна» within the shortened timeout; its printout
    reaches cups-pdf with the table; the summary workbook reads in gnumeric and LibreOffice."""
    table = e2e.read_levels(args.source)
    levels = [e2e.load_pieces(args.source, table, 0),
              e2e.load_pieces(args.source, table, 1, outline=True),
              e2e.load_pieces(args.source, table, 2, outline=True)]
    root = os.path.join(args.artifacts, "class-view")
    shutil.rmtree(root, ignore_errors=True)
    folder = os.path.join(root, "class-results")
    os.makedirs(folder)
    shared = {"TIRLAN_RESULTS_DIR": folder}
    with contextlib.ExitStack() as stack:
        pupils = {}
        for name in ("Аня", "Борис", "Вера"):
            s = stack.enter_context(e2e.Session("class-view/" + name, args.prefix, args.artifacts, (800, 600),
                                                env=shared))
            sc.open_pupil_run(s, name)
            pupils[name] = s
        for s in pupils.values():
            time.sleep(0.3)
            s.key("Escape")

        vera, boris, anya = pupils["Вера"], pupils["Борис"], pupils["Аня"]
        sc.one_snapping_drag(vera, table, levels[0])
        sc.wait_for_game(boris, levels[0], table)
        sc.solve_puzzle(boris, table, levels[0])
        time.sleep(0.5)
        boris.click(*sc.NEXT_ARROW_CLICK)
        time.sleep(1.0)
        place_pieces(boris, table, levels[1], 3, tinted=True)
        log("Борис: puzzle 2, three pieces placed")
        sc.wait_for_game(anya, levels[0], table)
        play_to_the_end(anya, table, levels)
        # The praise, then the results screen: her game's status says she finished.
        status_file = os.path.join(folder, ".tirlan-live", "%s-%d" % (os.uname().nodename, anya.game.pid))
        deadline = time.time() + 30
        while "stage=finished\n" not in read_text(status_file):
            check(time.time() < deadline, "Аня's status never said finished:\n" + read_text(status_file))
            time.sleep(0.5)
        anya.screenshot("results-screen")
        log("Аня: finished")
        live = sorted(os.listdir(os.path.join(folder, ".tirlan-live")))
        check(len(live) == 3, "three status files expected in .tirlan-live, found %s" % live)

        view = stack.enter_context(e2e.Session("class-view/teacher", args.prefix, args.artifacts, (800, 600),
                                               env=dict(shared, TIRLAN_LIVE_TIMEOUT=str(LIVE_TIMEOUT),
                                                        PRINTER=QUEUE, LPDEST=QUEUE)))
        view.start_x()
        view.start_game(arguments=("--class",))
        os.kill(vera.game.pid, signal.SIGKILL)
        vera.game.wait()
        killed = time.time()
        log("Вера's game killed")

        expected = [
            ("Аня", ["аня", "закончил"]),
            ("Борис", ["борис", "задание2:3из9"]),
            ("Вера", ["вера", "связьпотеряна"]),
        ]
        rows = []

        def all_right(image):
            nonlocal rows
            rows = read_rows(view, image, 3)
            return all(all(word in squeeze(row) for word in words) for row, (_, words) in zip(rows, expected))

        try:
            view.wait_for("class-view", all_right, timeout=LIVE_TIMEOUT + 10, interval=0.5)
        except e2e.E2EFailure:
            raise e2e.E2EFailure("the view's lines read %s, expected %s" % (rows, expected))
        lost_after = time.time() - killed
        log("the view's lines:", rows)
        check(lost_after <= LIVE_TIMEOUT + 3, "«связь потеряна» came %.1f s after the kill" % lost_after)
        log("Вера shows «связь потеряна» %.1f s after the kill" % lost_after)
        # Аня's figures: the drags of her run, the seconds counted.
        check(str(anya.drags) in rows[0].split(), "Аня's line %r lacks her %d drags" % (rows[0], anya.drags))

        # The printout on the cups-pdf queue.
        if os.environ.get("TIRLAN_NO_CUPS") == "1":
            log("TIRLAN_NO_CUPS=1: no printout")
        else:
            since = time.time() - 1
            view.click(*PRINT_BUTTON)
            time.sleep(1.5)
            view.screenshot("printer-dialog")
            view.click(*DIALOG_PRINT_BUTTON)
            pdf = None
            deadline = time.time() + 60
            while pdf is None and time.time() < deadline:
                time.sleep(0.5)
                pdf = newest_pdf(since)
            check(pdf is not None, "cups-pdf wrote no PDF for the class table (looked in %s)" % pdf_folders())
            time.sleep(1.0)  # the file is complete once cups-pdf has renamed it into place
            shutil.copy(pdf, os.path.join(view.artifacts, "printout.pdf"))
            status, text = sc.run(["pdftotext", "-layout", pdf, "-"])
            check(status == 0, "pdftotext failed: " + text)
            open(os.path.join(view.artifacts, "printout.txt"), "w", encoding="utf-8").write(text)
            for words in (["Номер ЦОР:", "00734"], ["Папка:", "class-view/class-results"], ["Лист 1 из 1"],
                          ["Ученик", "Компьютер", "Состояние"], ["Аня", "закончил"],
                          ["Борис", "задание 2: 3 из 9"], ["Вера", "связь потеряна"]):
                check(any(all(w in line for w in words) for line in text.splitlines()),
                      "the printout has no line with %s:\n%s" % (words, text))
            status, out = sc.run(["pdftoppm", "-r", "50", "-png", pdf, os.path.join(view.artifacts, "printout")])
            check(status == 0, "pdftoppm failed: " + out)
            log("printout: %s, its text checked" % os.path.basename(pdf))

        view.click(*CLOSE_BUTTON)
        status = view.wait_exit(15)
        check(status == 0, "the class view exited with status %s after its close button" % status)

        # The same table as a workbook, without a window.
        summary = os.path.join(view.artifacts, "summary.xls")
        status, out = sc.run([e2e.installed_program(args.prefix), "--class-summary", summary, folder],
                             env=dict(view.env(), DISPLAY=""))
        check(status == 0, "--class-summary failed: " + out)
        status, out = sc.run(["ssconvert", "-T", "Gnumeric_stf:stf_csv", summary, summary + ".gnumeric.csv"],
                             env={"HOME": view.home, "PATH": os.environ["PATH"]})
        check(status == 0, "ssconvert could not read the summary: " + out)
        status, out = sc.run(["soffice", "-env:UserInstallation=file://" + os.path.join(view.home, "lo-profile"),
                              "--headless", "--norestore", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir",
                              os.path.join(view.artifacts, "libreoffice"), summary],
                             env={"HOME": view.home, "PATH": os.environ["PATH"]})
        check(status == 0, "soffice could not convert the summary: " + out)
        for path in (summary + ".gnumeric.csv", os.path.join(view.artifacts, "libreoffice", "summary.csv")):
            check(os.path.isfile(path), "no CSV at " + path)
            table_rows = list(csv.reader(io.StringIO(open(path, encoding="utf-8").read())))
            check(table_rows[0][:4] == ["Ученик", "Компьютер", "Начало", "Состояние"],
                  "%s: headings %s" % (path, table_rows[0]))
            states = {row[0]: row[3] for row in table_rows[1:]}
            check(states == {"Аня": "закончил", "Борис": "задание 2: 3 из 9", "Вера": "связь потеряна"},
                  "%s: states %s" % (path, states))
            anya_row = next(row for row in table_rows[1:] if row[0] == "Аня")
            check(anya_row[4] == str(anya.drags), "%s: Аня's drags %s, expected %d" % (path, anya_row[4], anya.drags))
        log("summary workbook read by gnumeric and LibreOffice")


SCENARIOS = {
    "class-view": scenario_class_view,
}

if __name__ == "__main__":
    sys.exit(e2e.run_main(SCENARIOS, sys.argv[1:]))
