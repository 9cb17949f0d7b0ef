import { createApp } from 'vue';
import TextTimer from './shared/TextTimer.vue';
import './simpleTimer.css';

createApp(TextTimer, { name: 'SimpleTimer', rootClass: 'simple-timer' }).mount('#app');
