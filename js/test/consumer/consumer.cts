// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A TypeScript user of the package as CommonJS: checked by tsc --strict.
import quilo = require('quilo');

const size: number = quilo.createHash('quilo-768').digestSize;
const digest: string = quilo.createHash('quilo-512').update('abc').digest('hex');
export { size, digest };
