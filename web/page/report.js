// The page's own record of what went wrong in it, kept from its first script on, so that nothing
// is lost before the window is built: every uncaught error and rejected promise, every refusal of
// the content security policy, the module's own error output (app.js hands it here), and each
// attempt to start the window with the error that ended it (app.js). The browser's console shows
// the same; the record is what the page itself can tell, in every engine.
'use strict';

window.velkaraReport = (function () {
  const problems = [];
  const attempts = [];
  const problem = (text) => {
    problems.push(text);
  };
  // An error as one text: its name and message, then where it was thrown (some engines' stacks
  // begin with the message, others do not).
  const describe = (error) => {
    const head = String(error);
    const stack = error && error.stack ? String(error.stack) : '';
    if (!stack) return head;
    return stack.startsWith(head) ? stack : head + '\n' + stack;
  };
  window.addEventListener('error', (event) => {
    problem('uncaught: ' + (event.error ? describe(event.error) : event.message));
  });
  window.addEventListener('unhandledrejection', (event) => {
    problem('uncaught: ' + describe(event.reason));
  });
  document.addEventListener('securitypolicyviolation', (event) => {
    problem('Content Security Policy refused ' + event.violatedDirective + ': ' + event.blockedURI);
  });
  return { problems, attempts, problem, describe };
})();
