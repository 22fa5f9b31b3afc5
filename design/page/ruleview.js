/* The designer page: the rule view at one point, as `trapeze explain` gives it: each rule's
 * premise grades, its activation and what it aggregates, then the aggregates and the output. */
"use strict";

Design.ruleview = (function () {
  function cell(tag, text, className) {
    var element = document.createElement(tag);
    element.textContent = text;
    if (className) element.className = className;
    return element;
  }

  function gradeCell(premise) {
    var td = cell("td", "", "grade");
    if (premise.term === "*") { td.appendChild(cell("span", "*")); return td; }
    var bar = cell("div", "", "bar");
    bar.style.width = Math.max(0, Math.min(1, premise.grade)) * 100 + "%";
    td.appendChild(bar);
    td.appendChild(cell("span", premise.term + " " + Design.numberText(premise.grade)));
    return td;
  }

  function heading(explanation) {
    var row = document.createElement("tr");
    row.appendChild(cell("th", "rule"));
    explanation.inputs.forEach(function (input) { row.appendChild(cell("th", input.name)); });
    var rest = explanation.kind === "mamdani" ? ["activation", "weight", "weighted", "conclusion"]
                                              : ["activation", "conclusion", "normalised", "contribution"];
    rest.forEach(function (name) { row.appendChild(cell("th", name)); });
    return row;
  }

  function ruleRow(explanation, rule, i) {
    var row = document.createElement("tr");
    row.className = rule.activation > 0 ? "rule fired" : "rule";
    row.appendChild(cell("td", String(i + 1)));
    rule.premises.forEach(function (premise) { row.appendChild(gradeCell(premise)); });
    row.appendChild(cell("td", Design.numberText(rule.activation), "number activation"));
    if (explanation.kind === "mamdani") {
      row.appendChild(cell("td", Design.numberText(rule.weight), "number weight"));
      row.appendChild(cell("td", Design.numberText(rule.weighted), "number weighted"));
      row.appendChild(cell("td", rule.conclusion, "conclusion"));
    } else {
      row.appendChild(cell("td", Design.numberText(rule.conclusion), "number conclusion"));
      row.appendChild(cell("td", Design.numberText(rule.normalised), "number normalised"));
      row.appendChild(cell("td", Design.numberText(rule.contribution), "number contribution"));
    }
    return row;
  }

  function aggregates(explanation) {
    var table = document.createElement("table");
    table.className = "aggregates";
    var head = document.createElement("tr");
    head.appendChild(cell("th", "conclusion"));
    head.appendChild(cell("th", "aggregate"));
    table.appendChild(head);
    explanation.aggregates.forEach(function (aggregate) {
      var row = document.createElement("tr");
      row.appendChild(cell("td", aggregate.conclusion));
      row.appendChild(cell("td", Design.numberText(aggregate.grade), "number"));
      table.appendChild(row);
    });
    return table;
  }

  function draw(element, explanation) {
    element.textContent = "";
    var table = document.createElement("table");
    table.className = "rules";
    table.appendChild(heading(explanation));
    explanation.rules.forEach(function (rule, i) { table.appendChild(ruleRow(explanation, rule, i)); });
    element.appendChild(table);
    if (explanation.kind === "mamdani") {
      element.appendChild(cell("h3", "Aggregates"));
      element.appendChild(aggregates(explanation));
    }
    var output = cell("p", "");
    output.appendChild(cell("strong", "output "));
    output.appendChild(cell("span", Design.numberText(explanation.output), "output"));
    element.appendChild(output);
  }

  return { draw: draw };
})();
