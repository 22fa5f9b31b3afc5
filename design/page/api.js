/* The designer page: its requests to the trapeze server, every one with the page's token. */
"use strict";
var Design = window.Design || {};
window.Design = Design;

Design.api = (function () {
  var token = document.body.dataset.token;

  function answer(response) {
    return response.json().then(function (json) {
      if (!response.ok) {
        var error = new Error(json.error || json.confirm || response.statusText);
        error.status = response.status;
        error.answer = json;
        throw error;
      }
      return json;
    });
  }

  return {
    get: function (path) {
      return fetch(path, { headers: { "X-Trapeze-Token": token } }).then(answer);
    },
    post: function (path, body) {
      return fetch(path, {
        method: "POST",
        headers: { "X-Trapeze-Token": token, "Content-Type": "application/json" },
        body: JSON.stringify(body)
      }).then(answer);
    }
  };
})();

/* An abscissa as the design holds it: a number, or "inf" / "-inf" for a shoulder. */
Design.abscissa = function (value) {
  if (value === "inf") return Infinity;
  if (value === "-inf") return -Infinity;
  return value;
};

/* A number as the page shows it: the shortest text that reads back to it. */
Design.numberText = function (value) {
  return value === null || value === undefined ? "none" : String(value);
};
