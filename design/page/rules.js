/* The designer page: the rules and the methods. For two inputs the rules are a table, a row
 * per term of the first input and a column per term of the second, each cell the conclusion
 * chosen (none for no rule) and a Mamdani rule's weight; rules with a "*" premise or a
 * premise pair given twice, and every rule of other counts of inputs, are a list, each
 * premise a term or "*". The methods are chosen by their dialog's names. */
"use strict";

Design.rules = (function () {
  function element(tag, text, className) {
    var made = document.createElement(tag);
    if (text !== undefined) made.textContent = text;
    if (className) made.className = className;
    return made;
  }

  function conclusionName(design, term) {
    var shape = design.output.terms[term];
    return design.kind === "sugeno" ? Design.numberText(Design.abscissa(shape.a)) : shape.name;
  }

  /* A chooser of the output's terms, with a first choice `none` when given. */
  function conclusionChooser(design, chosen, none) {
    var select = element("select", undefined, "conclusion");
    if (none) select.appendChild(new Option(none, "-1"));
    design.output.terms.forEach(function (term, t) { select.appendChild(new Option(conclusionName(design, t), String(t))); });
    select.value = String(chosen);
    return select;
  }

  function weightField(rule, edits) {
    var field = element("input", undefined, "weight");
    field.type = "text";
    field.size = 4;
    field.value = Design.numberText(rule.weight);
    field.title = "the rule's weight";
    field.addEventListener("change", function () {
      var value = Number(field.value);
      if (field.value.trim() === "" || !isFinite(value)) { edits.refuse("a weight is a finite number"); return; }
      rule.weight = value;
      edits.changed();
    });
    return field;
  }

  function tableCell(design, first, second, index, edits) {
    var td = element("td");
    var rule = index === undefined ? null : design.rules[index];
    var select = conclusionChooser(design, rule ? rule.conclusion : -1, "—");
    select.addEventListener("change", function () {
      var chosen = Number(select.value);
      if (rule && chosen < 0) design.rules.splice(index, 1);
      else if (rule) rule.conclusion = chosen;
      else {
        var made = { premises: [first, second], conclusion: chosen };
        if (design.kind === "mamdani") made.weight = 1;
        design.rules.push(made);
      }
      edits.changed();
    });
    td.appendChild(select);
    if (rule) td.dataset.rule = index;
    if (rule && design.kind === "mamdani") td.appendChild(weightField(rule, edits));
    return td;
  }

  /* The two-input table; returns the rules it could not place. */
  function drawTable(where, design, edits) {
    var table = element("table", undefined, "rule-table");
    var first = design.inputs[0], second = design.inputs[1];
    var head = element("tr");
    head.appendChild(element("th", first.name + " \\ " + second.name));
    second.terms.forEach(function (term) { head.appendChild(element("th", term.name)); });
    table.appendChild(head);
    var cells = {}, left = [];
    design.rules.forEach(function (rule, i) {
      var key = rule.premises[0] + "," + rule.premises[1];
      if (rule.premises[0] < 0 || rule.premises[1] < 0 || key in cells) left.push(i);
      else cells[key] = i;
    });
    first.terms.forEach(function (term, r) {
      var row = element("tr");
      row.appendChild(element("th", term.name));
      second.terms.forEach(function (other, c) { row.appendChild(tableCell(design, r, c, cells[r + "," + c], edits)); });
      table.appendChild(row);
    });
    where.appendChild(table);
    return left;
  }

  function premiseChooser(design, rule, j, edits) {
    var select = element("select", undefined, "premise");
    select.appendChild(new Option("*", "-1"));
    design.inputs[j].terms.forEach(function (term, t) { select.appendChild(new Option(term.name, String(t))); });
    select.value = String(rule.premises[j]);
    select.addEventListener("change", function () { rule.premises[j] = Number(select.value); edits.changed(); });
    return select;
  }

  function listRow(design, i, edits) {
    var rule = design.rules[i], row = element("tr");
    row.dataset.rule = i;
    row.appendChild(element("td", String(i + 1)));
    rule.premises.forEach(function (term, j) {
      var td = element("td");
      td.appendChild(premiseChooser(design, rule, j, edits));
      row.appendChild(td);
    });
    var td = element("td"), select = conclusionChooser(design, rule.conclusion);
    select.addEventListener("change", function () { rule.conclusion = Number(select.value); edits.changed(); });
    td.appendChild(select);
    if (design.kind === "mamdani") td.appendChild(weightField(rule, edits));
    row.appendChild(td);
    var remove = element("button", "delete", "delete");
    remove.addEventListener("click", function () { design.rules.splice(i, 1); edits.changed(); });
    td = element("td");
    td.appendChild(remove);
    row.appendChild(td);
    return row;
  }

  function drawList(where, design, indices, edits) {
    var table = element("table", undefined, "rule-list");
    var head = element("tr");
    head.appendChild(element("th", "rule"));
    design.inputs.forEach(function (input) { head.appendChild(element("th", input.name)); });
    head.appendChild(element("th", "conclusion"));
    head.appendChild(element("th", ""));
    table.appendChild(head);
    indices.forEach(function (i) { table.appendChild(listRow(design, i, edits)); });
    if (indices.length > 0) where.appendChild(table);
    var add = element("button", "add a rule", "add");
    add.addEventListener("click", function () {
      var made = { premises: design.inputs.map(function () { return -1; }), conclusion: 0 };
      if (design.kind === "mamdani") made.weight = 1;
      design.rules.push(made);
      edits.changed();
    });
    where.appendChild(add);
  }

  function draw(where, design, edits) {
    where.textContent = "";
    var all = design.rules.map(function (rule, i) { return i; });
    var left = design.inputs.length === 2 ? drawTable(where, design, edits) : all;
    if (design.inputs.length === 2) where.appendChild(element("h3", left.length > 0 ? "Other rules" : ""));
    drawList(where, design, left, edits);
  }

  /* The methods of a Mamdani block, chosen by their dialog's names; the points typed. */
  function drawMethods(where, design, names, edits) {
    where.textContent = "";
    if (design.kind !== "mamdani") {
      where.textContent = "Sugeno rules: the output is the activation-weighted average of the conclusions.";
      return;
    }
    var table = element("table", undefined, "methods");
    ["aggregation", "weighting", "conjunction", "method"].forEach(function (key) {
      var row = element("tr"), td = element("td"), select = element("select", undefined, "method " + key);
      (names[key] || []).forEach(function (entry) { select.appendChild(new Option(entry.name, String(entry.code))); });
      if (!(names[key] || []).some(function (entry) { return entry.code === design.methods[key]; }))
        select.appendChild(new Option("code " + design.methods[key], String(design.methods[key])));
      select.value = String(design.methods[key]);
      select.addEventListener("change", function () { design.methods[key] = Number(select.value); edits.changed(); });
      row.appendChild(element("th", key));
      td.appendChild(select);
      row.appendChild(td);
      table.appendChild(row);
    });
    var row = element("tr"), td = element("td"), field = element("input", undefined, "method points");
    field.type = "text";
    field.size = 8;
    field.value = Design.numberText(design.methods.points);
    field.addEventListener("change", function () {
      var value = Number(field.value);
      if (field.value.trim() === "" || !isFinite(value)) { edits.refuse("points is a finite number"); return; }
      design.methods.points = value;
      edits.changed();
    });
    row.appendChild(element("th", "points"));
    td.appendChild(field);
    row.appendChild(td);
    table.appendChild(row);
    where.appendChild(table);
  }

  return { draw: draw, drawMethods: drawMethods };
})();
