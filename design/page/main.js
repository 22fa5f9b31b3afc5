/* The designer page: the blocks under design, the one shown, its design as edited with undo
 * and redo, and its views redrawn from the server's numbers whenever the design, the
 * surface's axes or the point change. One request for views is under way at a time; a change
 * meanwhile sends the newest state when it returns. */
"use strict";

(function () {
  var state = Design.state = { blocks: [], block: 0, design: null, point: null, surface: { x: 0, y: 1, grid: 41 },
                               views: null, busy: false, again: false, history: [], at: 0, methodNames: {} };

  function byId(id) { return document.getElementById(id); }

  function say(text) { byId("messages").textContent = text || ""; }

  function note(text) { byId("note").textContent = text || ""; }

  function status(text) { byId("status").textContent = text; }

  function block() { return state.blocks[state.block]; }

  /* ---- edits, undo and redo ---- */

  function snapshot() { return JSON.stringify(state.design); }

  /* Keeps the design as it now stands as the newest step of the history. */
  function commit() {
    var now = snapshot();
    if (state.history[state.at] === now) return;
    lint();
    state.history = state.history.slice(0, state.at + 1);
    state.history.push(now);
    state.at = state.history.length - 1;
    showHistory();
  }

  function showHistory() {
    byId("undo").disabled = state.at <= 0;
    byId("redo").disabled = state.at >= state.history.length - 1;
  }

  function travel(step) {
    var to = state.at + step;
    if (to < 0 || to >= state.history.length) return;
    state.at = to;
    state.design = JSON.parse(state.history[to]);
    showHistory();
    lint();
    drawDesign();
    refresh();
  }

  /* Rules that name a deleted term go with it; the others keep their terms' new places. */
  function removeTerm(variable, isOutput, j, t) {
    variable.terms.splice(t, 1);
    var before = state.design.rules.length;
    state.design.rules = state.design.rules.filter(function (rule) {
      return isOutput ? rule.conclusion !== t : rule.premises[j] !== t;
    });
    state.design.rules.forEach(function (rule) {
      if (isOutput && rule.conclusion > t) rule.conclusion -= 1;
      if (!isOutput && rule.premises[j] > t) rule.premises[j] -= 1;
    });
    var gone = before - state.design.rules.length;
    note(gone > 0 ? gone + " rule" + (gone > 1 ? "s" : "") + " that named it deleted with it" : "");
  }

  /* What an edit of a variable's terms calls. */
  function termEdits(variable, isOutput, j) {
    return {
      changing: function () { refresh(); },
      changed: function () { commit(); drawDesign(); refresh(); },
      refuse: function (why) { note(why); },
      renamed: function () {},
      removed: function (t) { removeTerm(variable, isOutput, j, t); commit(); drawDesign(); refresh(); },
      added: function () {
        variable.terms.push(Design.partitions.newTerm(variable, isOutput && state.design.kind === "sugeno"));
        commit(); drawDesign(); refresh();
      }
    };
  }

  var designEdits = {
    changed: function () { note(""); commit(); drawDesign(); refresh(); },
    refuse: function (why) { note(why); }
  };

  /* ---- drawing ---- */

  function drawPartitions() {
    var where = byId("partitions");
    where.textContent = "";
    state.design.inputs.forEach(function (input, j) {
      var div = document.createElement("div");
      div.id = "partition-" + j;
      where.appendChild(div);
      Design.partitions.draw(div, input.name, input, state.point ? state.point[j] : undefined, false, termEdits(input, false, j));
      addFindings(where, "findings-input-" + j);
    });
    var div = document.createElement("div");
    div.id = "partition-output";
    where.appendChild(div);
    Design.partitions.draw(div, state.design.output.name + " (output)", state.design.output, undefined,
                           state.design.kind === "sugeno", termEdits(state.design.output, true, -1));
    addFindings(where, "findings-output");
    drawFindings();
  }

  /* ---- the live lint: check's findings beside the part they name ---- */

  function addFindings(where, id) {
    var div = document.createElement("div");
    div.id = id;
    div.className = "findings";
    where.appendChild(div);
  }

  function findingPlace(finding) {
    return finding.part === "input" ? "findings-input-" + finding.input : "findings-" + finding.part;
  }

  function drawFindings() {
    var places = document.querySelectorAll(".findings");
    Array.prototype.forEach.call(places, function (place) { if (place.id.indexOf("findings-") === 0) place.textContent = ""; });
    (state.findings || []).forEach(function (finding) {
      var place = byId(findingPlace(finding));
      if (!place) return;
      var line = document.createElement("div");
      line.className = finding.error ? "finding error" : "finding warning";
      line.textContent = (finding.line > 0 ? "line " + finding.line + ": " : "") + (finding.error ? "error: " : "warning: ") + finding.text;
      place.appendChild(line);
    });
  }

  /* Asks for check's findings on the design as it stands; the newest answer wins. */
  function lint() {
    var asked = state.lints = (state.lints || 0) + 1;
    Design.api.post("/api/lint", { block: block().name, design: state.design }).then(function (answer) {
      if (asked !== state.lints) return;
      state.findings = answer.findings;
      state.linted = asked;
      drawFindings();
    }, function (error) { say(error.message); });
  }

  function fillAxes() {
    ["surface-x", "surface-y"].forEach(function (id, k) {
      var select = byId(id);
      select.textContent = "";
      if (k === 1) select.appendChild(new Option("none (a curve)", "-1"));
      state.design.inputs.forEach(function (input, j) { select.appendChild(new Option(input.name, String(j))); });
      select.value = String(k === 0 ? state.surface.x : state.surface.y);
    });
  }

  function drawDesign() {
    drawPartitions();
    Design.rules.draw(byId("rules"), state.design, designEdits);
    Design.rules.drawMethods(byId("methods"), state.design, state.methodNames, designEdits);
  }

  /* Marks the point on the inputs' drawings without drawing the tables again. */
  function markPoint() {
    state.design.inputs.forEach(function (input, j) {
      var chart = document.querySelector("#partition-" + j + " .partition");
      if (chart && chart.layout) Plotly.relayout(chart, { "shapes[0].x0": state.point[j], "shapes[0].x1": state.point[j] });
    });
  }

  function drawViews(views) {
    state.views = views;
    if (views.messages) { say(views.messages); return; }
    say(views.surface.failed || "");
    var explanation = views.explanation, first = state.point === null;
    state.point = explanation.inputs.map(function (input) { return input.value; });
    byId("point").textContent = explanation.inputs.map(function (input) {
      return input.name + " = " + Design.numberText(input.value);
    }).join(", ");
    if (!views.surface.failed) {
      var s = state.surface;
      Design.surface.draw(byId("surface"), views.surface, block().name,
                          [state.point[s.x], s.y < 0 ? 0 : state.point[s.y]], movePoint);
      byId("gaps").textContent = views.surface.gaps > 0
        ? "no rule fires at " + views.surface.gaps + " of " + views.surface.points + " points (marked x)" : "";
    }
    Design.ruleview.draw(byId("ruleview"), explanation);
    if (first) drawPartitions(); else markPoint();
  }

  /* Asks for the views of the design as it stands. */
  function refresh() {
    if (state.busy) { state.again = true; return; }
    state.busy = true;
    status("computing…");
    var body = { block: block().name, design: state.design,
                 surface: { x: state.surface.x, y: state.surface.y, grid: state.surface.grid } };
    if (state.point) body.point = state.point;
    Design.api.post("/api/views", body).then(drawViews, function (error) { say(error.message); })
      .then(function () {
        state.busy = false;
        status("ready");
        if (state.again) { state.again = false; refresh(); }
      });
  }

  function movePoint(x, y) {
    state.point[state.surface.x] = x;
    if (state.surface.y >= 0) state.point[state.surface.y] = y;
    refresh();
  }

  /* ---- saving ---- */

  function save(confirmed) {
    var body = { block: block().name, design: state.design };
    if (confirmed) body.confirm = true;
    status("saving…");
    Design.api.post("/api/save", body).then(function (answer) {
      block().design = JSON.parse(snapshot());
      state.saved = snapshot();
      say("");
      note(answer.written.length > 0 ? "saved " + answer.written.join(", ") : "nothing to save: the files hold this design");
      status("saved");
    }, function (error) {
      status("not saved");
      if (error.status === 409 && error.answer && error.answer.confirm) {
        if (window.confirm(error.answer.confirm)) save(true);
        return;
      }
      say(error.message);
    });
  }

  /* ---- the closed loop and the exports ---- */

  function runLoop() {
    byId("loop-status").textContent = "running…";
    state.running = true;
    Design.api.post("/api/run", { block: block().name, design: state.design }).then(function (result) {
      Design.loop.draw(byId("loop"), result, state.loop);
      byId("loop-messages").textContent = result.messages.join("\n");
      byId("loop-status").textContent = result.code === 0 ? "run done" : "the run failed (exit " + result.code + ")";
      state.loop = result;
      state.loopRuns = (state.loopRuns || 0) + 1;
    }, function (error) {
      byId("loop-status").textContent = "";
      say(error.message);
    }).then(function () { state.running = false; });
  }

  function exportAs(format) {
    Design.api.post("/api/export", { block: block().name, design: state.design, format: format }).then(function (answer) {
      state.exported = answer.files;
      note(answer.warnings.length > 0 ? answer.warnings.join("; ") : "exported " + answer.files.map(function (f) {
        return f.name;
      }).join(", "));
      Design.loop.download(answer.files);
    }, function (error) { say(error.message); });
  }

  /* ---- the blocks ---- */

  function showBlock(index) {
    state.block = index;
    state.design = JSON.parse(JSON.stringify(block().design));
    state.point = null;
    state.history = [snapshot()];
    state.loop = null;
    byId("loop").textContent = "";
    state.at = 0;
    showHistory();
    state.surface = { x: 0, y: state.design.inputs.length > 1 ? 1 : -1, grid: state.surface.grid };
    fillAxes();
    state.findings = [];
    drawDesign();
    refresh();
    lint();
  }

  function chooseAxes() {
    var x = Number(byId("surface-x").value), y = Number(byId("surface-y").value);
    var grid = Math.round(Number(byId("surface-grid").value));
    if (x === y) { say("the surface's x and y must be two inputs"); return; }
    if (!(grid >= 2 && grid <= 201)) { say("the grid holds 2 to 201 points a side"); return; }
    state.surface = { x: x, y: y, grid: grid };
    refresh();
  }

  function listen() {
    byId("undo").addEventListener("click", function () { travel(-1); });
    byId("redo").addEventListener("click", function () { travel(1); });
    byId("save").addEventListener("click", function () { save(false); });
    byId("run").addEventListener("click", runLoop);
    byId("export-fis").addEventListener("click", function () { exportAs("fis"); });
    byId("export-c").addEventListener("click", function () { exportAs("c"); });
    document.addEventListener("keydown", function (event) {
      if (!(event.ctrlKey || event.metaKey) || event.target.tagName === "INPUT") return;
      var key = event.key.toLowerCase();
      if (key === "z" && !event.shiftKey) { event.preventDefault(); travel(-1); }
      if (key === "y" || (key === "z" && event.shiftKey)) { event.preventDefault(); travel(1); }
    });
    ["surface-x", "surface-y", "surface-grid"].forEach(function (id) { byId(id).addEventListener("change", chooseAxes); });
  }

  function start(answer) {
    state.blocks = answer.blocks;
    state.methodNames = answer.methods;
    byId("model").textContent = answer.model;
    var select = byId("block");
    answer.blocks.forEach(function (b, k) { select.appendChild(new Option(b.name + " (" + b.sfunction + ")", String(k))); });
    select.addEventListener("change", function () { showBlock(Number(select.value)); });
    listen();
    if (answer.refused.length > 0) say(answer.refused.join("\n"));
    showBlock(0);
  }

  Design.api.get("/api/blocks").then(start, function (error) { say(error.message); });
})();
