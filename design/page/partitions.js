/* The designer page: each input's and the output's terms drawn as trapezoids over the span
 * their finite corners cover, the rule view's point marked on each input. A corner is dragged
 * with the mouse, within a <= b <= c <= d (the page says why it stops one); every term's name
 * and corners can be typed in the table below its drawing, a term added or deleted there. */
"use strict";

Design.partitions = (function () {
  var colours = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"];
  var corners = ["a", "b", "c", "d"];

  /* The finite span of a variable's corners, widened a little so that shoulders show. */
  function span(terms) {
    var low = Infinity, high = -Infinity;
    terms.forEach(function (term) {
      corners.forEach(function (corner) {
        var x = Design.abscissa(term[corner]);
        if (isFinite(x)) { low = Math.min(low, x); high = Math.max(high, x); }
      });
    });
    if (!isFinite(low)) { low = -1; high = 1; }
    if (low === high) { low -= 1; high += 1; }
    var margin = (high - low) * 0.04;
    return [low - margin, high + margin];
  }

  /* A term's outline; an infinite corner is drawn at the span's edge. */
  function outline(term, range, constants) {
    var xs = corners.map(function (corner) {
      var x = Design.abscissa(term[corner]);
      return x === -Infinity ? range[0] : x === Infinity ? range[1] : x;
    });
    return constants ? { x: [xs[0], xs[0]], y: [0, 1] } : { x: xs, y: [0, 1, 1, 0] };
  }

  function traces(variable, constants, range) {
    return variable.terms.map(function (term, t) {
      var shape = outline(term, range, constants);
      var colour = colours[t % colours.length];
      return { x: shape.x, y: shape.y, name: term.name, mode: "lines+markers", line: { color: colour, width: 2 },
               marker: { size: 8, color: colour }, hovertemplate: term.name + " %{x}<extra></extra>" };
    });
  }

  function layout(title, range, mark) {
    var shapes = mark === undefined ? [] : [{ type: "line", x0: mark, x1: mark, y0: 0, y1: 1.05, line: { color: "#000", dash: "dot", width: 1 } }];
    return { title: { text: title, font: { size: 13 }, x: 0.02 }, margin: { l: 36, r: 10, t: 28, b: 28 },
             xaxis: { range: range, zeroline: false }, yaxis: { range: [-0.05, 1.1], fixedrange: true },
             showlegend: true, legend: { orientation: "h", y: -0.25 }, shapes: shapes, dragmode: false, hovermode: "closest" };
  }

  /* A dragged value rounded to a thousandth of the span's order, so that files stay legible. */
  function rounded(x, range) {
    var digits = Math.max(0, 3 - Math.floor(Math.log10(range[1] - range[0])));
    return Number(x.toFixed(Math.min(digits, 12)));
  }

  /* The corner of a term nearest to the pointer, within ten pixels; none otherwise. */
  function cornerAt(element, variable, constants, event) {
    var l = element._fullLayout, box = element.getBoundingClientRect();
    var px = event.clientX - box.left - l._size.l, py = event.clientY - box.top - l._size.t, best = null;
    variable.terms.forEach(function (term, t) {
      corners.forEach(function (corner, k) {
        var x = Design.abscissa(term[corner]);
        if (!isFinite(x) || (constants && k > 0)) return;
        var y = constants ? 0.5 : (k === 0 || k === 3 ? 0 : 1);
        var distance = Math.hypot(l.xaxis.l2p(x) - px, constants ? 0 : l.yaxis.l2p(y) - py);
        if (distance <= 10 && (!best || distance < best.distance)) best = { term: t, corner: k, distance: distance };
      });
    });
    return best;
  }

  /* Moves corner k of a term to x, kept between its neighbours; the refusal's text, if any. */
  function moveCorner(term, k, x, constants) {
    if (constants) { corners.forEach(function (corner) { term[corner] = x; }); return ""; }
    var low = k > 0 ? Design.abscissa(term[corners[k - 1]]) : -Infinity;
    var high = k < 3 ? Design.abscissa(term[corners[k + 1]]) : Infinity;
    var why = "";
    if (x < low) { why = corners[k] + " stops at " + corners[k - 1] + " = " + Design.numberText(low) + ": a ≤ b ≤ c ≤ d"; x = low; }
    if (x > high) { why = corners[k] + " stops at " + corners[k + 1] + " = " + Design.numberText(high) + ": a ≤ b ≤ c ≤ d"; x = high; }
    term[corners[k]] = x;
    return why;
  }

  function listenForDrags(element, variable, constants, edits) {
    element.onmousedown = function (event) {
      if (!element._fullLayout) return;
      var hit = cornerAt(element, variable, constants, event);
      if (!hit) return;
      event.preventDefault();
      var range = element.range, term = variable.terms[hit.term];
      function move(moved) {
        var l = element._fullLayout, box = element.getBoundingClientRect();
        var x = rounded(l.xaxis.p2l(moved.clientX - box.left - l._size.l), range);
        edits.refuse(moveCorner(term, hit.corner, x, constants));
        var shape = outline(term, range, constants);
        Plotly.restyle(element, { x: [shape.x] }, [hit.term]);
        edits.changing();
      }
      function end() {
        document.removeEventListener("mousemove", move);
        document.removeEventListener("mouseup", end);
        edits.changed();
      }
      document.addEventListener("mousemove", move);
      document.addEventListener("mouseup", end);
    };
  }

  /* ---- the table of terms ---- */

  /* The reading of a typed abscissa: a number, or inf and -inf; undefined for anything else. */
  function readAbscissa(text) {
    var trimmed = text.trim();
    if (trimmed === "inf" || trimmed === "-inf") return trimmed;
    if (trimmed === "" || !isFinite(Number(trimmed))) return undefined;
    return Number(trimmed);
  }

  /* Why a term cannot be as typed, within the blocks' rules; empty when it can. */
  function refusal(variable, t, term) {
    if (!/^[^\s*]{1,32}$/.test(term.name) && term.name !== "") {
      return term.name.length > 32 ? "a name has at most 32 characters" : "a name holds no blank and is not *";
    }
    if (term.name === "") return "a term needs a name";
    for (var other = 0; other < variable.terms.length; ++other)
      if (other !== t && variable.terms[other].name === term.name) return "two terms are named " + term.name;
    for (var k = 0; k < 4; ++k) if (term[corners[k]] === undefined) return corners[k] + " is a number, inf or -inf";
    for (k = 1; k < 4; ++k)
      if (Design.abscissa(term[corners[k - 1]]) > Design.abscissa(term[corners[k]])) return "a ≤ b ≤ c ≤ d must hold";
    return "";
  }

  function input(value, className, onChange) {
    var field = document.createElement("input");
    field.type = "text";
    field.value = value;
    field.className = className;
    field.addEventListener("change", onChange);
    return field;
  }

  function termRow(variable, t, constants, edits) {
    var term = variable.terms[t], row = document.createElement("tr"), note = document.createElement("td");
    note.className = "refusal";
    function typed() {
      var edited = { name: row.querySelector(".name").value.trim() };
      corners.forEach(function (corner, k) {
        var field = row.querySelector("." + (constants ? "a" : corner));
        edited[corner] = readAbscissa(field.value);
      });
      var why = refusal(variable, t, edited);
      note.textContent = why;
      if (why) return;
      variable.terms[t] = edited;
      edits.renamed(t, term.name, edited.name);
      edits.changed();
    }
    var cell = document.createElement("td");
    cell.appendChild(input(term.name, "name", typed));
    row.appendChild(cell);
    (constants ? ["a"] : corners).forEach(function (corner) {
      var td = document.createElement("td");
      td.appendChild(input(Design.numberText(term[corner]), corner, typed));
      row.appendChild(td);
    });
    var remove = document.createElement("button");
    remove.textContent = "delete";
    remove.className = "delete";
    remove.disabled = variable.terms.length <= 1;
    remove.addEventListener("click", function () { edits.removed(t); });
    cell = document.createElement("td");
    cell.appendChild(remove);
    row.appendChild(cell);
    row.appendChild(note);
    return row;
  }

  function termTable(variable, constants, edits) {
    var table = document.createElement("table");
    table.className = "terms";
    var head = document.createElement("tr");
    (constants ? ["name", "value", ""] : ["name", "a", "b", "c", "d", ""]).forEach(function (text) {
      var th = document.createElement("th");
      th.textContent = text;
      head.appendChild(th);
    });
    table.appendChild(head);
    variable.terms.forEach(function (term, t) { table.appendChild(termRow(variable, t, constants, edits)); });
    var add = document.createElement("button");
    add.textContent = "add a term";
    add.className = "add";
    add.addEventListener("click", function () { edits.added(); });
    var wrap = document.createElement("div");
    wrap.appendChild(table);
    wrap.appendChild(add);
    return wrap;
  }

  /* A new term for `variable`: a triangle at the middle of its span, named so that no other is. */
  function newTerm(variable, constants) {
    var range = span(variable.terms), middle = rounded((range[0] + range[1]) / 2, range);
    var half = constants ? 0 : rounded((range[1] - range[0]) / 8, range), n = variable.terms.length + 1;
    var names = variable.terms.map(function (term) { return term.name; });
    while (names.indexOf("term" + n) >= 0) ++n;
    return { name: "term" + n, a: middle - half, b: middle, c: middle, d: middle + half };
  }

  /* Draws variable `variable` into `element` with its table after it; `mark` the point's
   * value, `constants` for Sugeno conclusions, `edits` what an edit calls. */
  function draw(element, title, variable, mark, constants, edits) {
    element.textContent = "";
    var chart = document.createElement("div");
    chart.className = "partition";
    element.appendChild(chart);
    var range = span(variable.terms);
    Plotly.react(chart, traces(variable, constants, range), layout(title, range, mark),
                 { displayModeBar: false, responsive: true });
    chart.range = range;
    listenForDrags(chart, variable, constants, edits);
    element.appendChild(termTable(variable, constants, edits));
  }

  return { draw: draw, span: span, newTerm: newTerm };
})();
