#!/usr/bin/python3
"""The designer page in a real browser (headless Chromium through Selenium): the tank
example opened, the surface the page shows checked against `trapeze surface` on the same
files and the rule view at a clicked point against `trapeze explain`, bit for bit; a term's
corner dragged and a method chosen, undone and redone, a term added (check's warning shown
beside its input), the closed loop run, the design
saved, and the saved files checked with `trapeze check`, `surface`, `explain`, `run` (the
loop's signals to the bit) and `export`; a screenshot kept at each step.

    page_test.py TRAPEZE EXAMPLE_FOLDER SCREENSHOT_FOLDER
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

TRAPEZE, EXAMPLE, SHOTS = sys.argv[1:4]
BLOCK = "controller"


def fail(text):
    print("FAILED: " + text)
    sys.exit(1)


def check(condition, text):
    if not condition:
        fail(text)


def trapeze(*words):
    done = subprocess.run([TRAPEZE, *words], capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, " ".join(words) + ": " + done.stderr)
    return done.stdout


def start_designer(model):
    server = subprocess.Popen([TRAPEZE, "design", model, "--no-browser"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    address = server.stdout.readline().strip()
    check(address.startswith("http://127.0.0.1:") and "?token=" in address, "no address: " + address)
    return server, address


def open_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                     "--window-size=1500,1300"]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def settle(browser):
    """Waits until the page has no request under way and has drawn its views."""
    try:
        WebDriverWait(browser, 60).until(lambda b: b.execute_script(
            "var s = window.Design && Design.state; return !!s && !s.busy && !s.again && !!s.views;"))
    except Exception:
        shoot(browser, "unsettled")
        fail("the page did not settle: " + browser.execute_script(
            "return document.getElementById('messages').textContent;") + " " + str(browser.get_log("browser")))


def shoot(browser, name):
    os.makedirs(SHOTS, exist_ok=True)
    browser.save_screenshot(os.path.join(SHOTS, name + ".png"))


def check_surface(browser, model):
    shown = browser.execute_script(
        "var d = document.getElementById('surface').data[0]; return {x: d.x, y: d.y, z: d.z};")
    rows = list(csv.reader(io.StringIO(trapeze("surface", model, BLOCK))))[1:]
    check(len(rows) == len(shown["x"]) * len(shown["y"]), "the page's grid is not the surface's")
    for row in rows:
        x, y = float(row[0]), float(row[1])
        i, k = shown["x"].index(x), shown["y"].index(y)
        expected = float(row[2]) if row[2] else None
        check(shown["z"][k][i] == expected,
              "surface at %r, %r: page %r, trapeze surface %r" % (x, y, shown["z"][k][i], expected))


def click_surface(browser, i, k):
    """Clicks the surface at grid point (i, k)."""
    element = browser.find_element(By.ID, "surface")
    offset = browser.execute_script("""
        var el = document.getElementById('surface'), d = el.data[0], l = el._fullLayout;
        var box = el.getBoundingClientRect();
        return [l._size.l + l.xaxis.l2p(d.x[arguments[0]]) - box.width / 2,
                l._size.t + l.yaxis.l2p(d.y[arguments[1]]) - box.height / 2];""", i, k)
    ActionChains(browser).move_to_element_with_offset(element, int(round(offset[0])), int(round(offset[1]))).click().perform()


def check_rule_view(browser, model):
    point = browser.execute_script("return Design.state.point;")
    explained = json.loads(trapeze("explain", model, BLOCK, *[repr(v) for v in point], "--json"))
    rows = browser.find_elements(By.CSS_SELECTOR, "#ruleview table.rules tr.rule")
    check(len(rows) == len(explained["rules"]), "the rule view lists %d rules" % len(rows))
    for row, rule in zip(rows, explained["rules"]):
        for name in ["activation", "weight", "weighted"]:
            shown = float(row.find_element(By.CSS_SELECTOR, "td." + name).text)
            check(shown == rule[name], "rule view %s: page %r, explain %r" % (name, shown, rule[name]))
    output = float(browser.find_element(By.CSS_SELECTOR, "#ruleview .output").text)
    check(output == explained["output"], "output: page %r, explain %r" % (output, explained["output"]))
    return point


def drag_corner(browser, input_index, term, corner, pixels):
    """Drags a corner of a term of an input's drawing sideways by `pixels`."""
    chart = browser.find_element(By.CSS_SELECTOR, "#partition-%d .partition" % input_index)
    offset = browser.execute_script("""
        var chart = arguments[0], l = chart._fullLayout, box = chart.getBoundingClientRect();
        var term = Design.state.design.inputs[arguments[1]].terms[arguments[2]], corner = arguments[3];
        var y = corner === "a" || corner === "d" ? 0 : 1;
        return [l._size.l + l.xaxis.l2p(term[corner]) - box.width / 2, l._size.t + l.yaxis.l2p(y) - box.height / 2];""",
                                    chart, input_index, term, corner)
    actions = ActionChains(browser)
    actions.move_to_element_with_offset(chart, int(round(offset[0])), int(round(offset[1]))).click_and_hold()
    for step in range(5):
        actions.move_by_offset(pixels // 5, 0)
    actions.release().perform()


def run_loop(browser):
    runs = browser.execute_script("return Design.state.loopRuns || 0;")
    browser.find_element(By.ID, "run").click()
    WebDriverWait(browser, 60).until(lambda b: b.execute_script("return !Design.state.running && Design.state.loopRuns > arguments[0];", runs))
    check(browser.find_element(By.ID, "loop-status").text == "run done", "the loop did not run")


def check_loop(browser, model, work):
    out = os.path.join(work, "run.csv")
    trapeze("run", model, "-o", out)
    with open(out) as file:
        rows = list(csv.reader(file))
    shown = browser.execute_script("return Design.state.loop;")
    check(shown["columns"] == rows[0], "the loop's columns are not the run's")
    for c in range(len(rows[0])):
        column = [float(row[c]) for row in rows[1:]]
        check(shown["values"][c] == column, "the loop's %s is not trapeze run's" % rows[0][c])


def check_export(browser, model):
    browser.find_element(By.ID, "export-fis").click()
    WebDriverWait(browser, 20).until(lambda b: b.execute_script("return !!Design.state.exported;"))
    files = browser.execute_script("return Design.state.exported;")
    check(files[0]["name"] == "controller.fis" and files[0]["text"] == trapeze("export", model, BLOCK),
          "the page's .fis is not what trapeze export writes")


def design(browser):
    return browser.execute_script("return JSON.stringify(Design.state.design);")


def edit_and_save(browser, model):
    opened = design(browser)
    with open(model) as file:
        model_text = file.read()
    drag_corner(browser, 0, 1, "d", 60)
    settle(browser)
    dragged = json.loads(design(browser))["inputs"][0]["terms"][1]
    check(dragged["d"] > 0.1, "the drag did not move zero's corner d: %r" % dragged)
    Select(browser.find_element(By.CSS_SELECTOR, "select.method.conjunction")).select_by_visible_text("product")
    settle(browser)
    edited = design(browser)
    shoot(browser, "3-edited")
    browser.find_element(By.ID, "undo").click()
    browser.find_element(By.ID, "undo").click()
    settle(browser)
    check(design(browser) == opened, "two undos do not give the opened design back")
    browser.find_element(By.ID, "redo").click()
    browser.find_element(By.ID, "redo").click()
    settle(browser)
    check(design(browser) == edited, "two redos do not give the edited design back")
    browser.find_element(By.CSS_SELECTOR, "#partition-1 button.add").click()
    WebDriverWait(browser, 20).until(lambda b: "term term4 is used by no rule" in b.find_element(By.ID, "findings-input-1").text)
    settle(browser)
    run_loop(browser)
    browser.find_element(By.ID, "save").click()
    WebDriverWait(browser, 20).until(lambda b: b.find_element(By.ID, "note").text.startswith("saved"))
    shoot(browser, "4-saved")
    with open(model) as file:
        saved_text = file.read()
    check(saved_text == model_text.replace('"conjunction": "min"', '"conjunction": "product"'),
          "the model's text changed elsewhere than the conjunction")
    check(trapeze("check", model).find("error:") < 0, "trapeze check finds an error in the saved files")
    with open(os.path.join(os.path.dirname(model), "error.txt")) as file:
        check(("zero -0.1 0 0 %r" % dragged["d"]) in file.read(), "error.txt does not hold the dragged corner")


def main():

    work = tempfile.mkdtemp(prefix="trapeze-page-test-")
    try:
        folder = os.path.join(work, "tank")
        shutil.copytree(EXAMPLE, folder)
        model = os.path.join(folder, "tank.json")
        server, address = start_designer(model)
        browser = open_browser(os.path.join(work, "profile"))
        try:
            browser.get(address)
            settle(browser)
            shoot(browser, "1-opened")
            check_surface(browser, model)
            before = browser.execute_script("return Design.state.point.slice();")
            click_surface(browser, 30, 12)
            WebDriverWait(browser, 20).until(lambda b: b.execute_script("return Design.state.point;") != before)
            settle(browser)
            point = check_rule_view(browser, model)
            check(point != before, "the click did not move the rule view's point")
            shoot(browser, "2-point-clicked")
            edit_and_save(browser, model)
            check_surface(browser, model)
            check_rule_view(browser, model)
            check_loop(browser, model, work)
            run_loop(browser)
            browser.execute_script("document.getElementById('loop-view').scrollIntoView();")
            shoot(browser, "5-loop-run-twice")
            check_export(browser, model)
        finally:
            browser.quit()
            server.terminate()
            check(server.wait(5) == 0, "the designer did not end with status 0")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("designer page: all checks passed")


main()
